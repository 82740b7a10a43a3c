-- The login dialog: the social network's page covers the game; this panel waits below it.

local kInk = Color( 40, 36, 30 )

Window{ name = "loginpanel", x = kCenter, y = kCenter, w = 360, h = 160,
	Bitmap{ name = "loginbackdrop", x = 0, y = 0, image = "ui/panel_360x160.png" },
	Text{ name = "loginmessage", x = kCenter, y = 30, w = 320, h = 50,
		label = "#Log in on the social network's page to share the glen with your friends.",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
	Button{ name = "loginclose", x = kCenter, y = 100, w = 120, h = 34,
		graphics = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" },
		command = function() CloseWindow( "closed" ) end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 34, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}()
