-- Shown when the pet already wears a collar in every open slot: it has to take one off in its profile first.

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kInk = Color( 40, 36, 30 )

Window{ name = "collarspanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "collarsbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "collarstitle", x = kCenter, y = 24, w = 320, h = 36, label = "collars_full_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Text{ name = "collarsbody", x = kCenter, y = 70, w = 320, h = 140, label = "collars_full_body",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
	Button{ name = "collarsok", x = kCenter, y = 220, w = 140, h = 40, graphics = kPushLooks, default = true,
		sound = "sounds/click.ogg", command = function() CloseWindow( "ok" ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#OK",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) } } },
}()
