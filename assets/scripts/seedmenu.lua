-- The seed menu opened by an empty farm plot: its window only, until the seed shop fills it with seeds.

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

Window{ name = "seedmenu_win", x = 0, y = 0, w = 300, h = 180,
	Bitmap{ name = "seedmenubackdrop", x = 0, y = 0, image = "ui/panel.png" },
	Text{ name = "seedmenutitle", x = kCenter, y = 20, w = 260, h = 30, label = "#Seeds",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 22, Color( 90, 60, 30 ) } },
	Text{ name = "seedmenubody", x = kCenter, y = 56, w = 260, h = 60, label = "#Choose a seed to plant here.",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 15, Color( 40, 36, 30 ) } },
	Button{ name = "seedmenuclose", x = kCenter, y = 124, w = 120, h = 36, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseFloatingWindows() end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 36, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}()
