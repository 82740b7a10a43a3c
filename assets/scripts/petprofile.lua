-- The floating "Your pet" window, built inside its own window by the game window's toggle; its zoom window closes it.

local kInk = Color( 40, 36, 30 )
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

ZoomWindow{ name = "petprofile_zoom", x = 0, y = 0, w = 240, h = 192,
	Bitmap{ name = "petprofilebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 0.8 },
	Text{ name = "petprofiletitle", x = kCenter, y = 14, w = 220, h = 28, label = "#Your pet",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	Text{ name = "petprofilebody", x = kCenter, y = 52, w = 200, h = 80, label = "#Your pet is happy to see you.",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	Button{ name = "petprofileclose", x = kCenter, y = 140, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() ClosePetProfile() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
