-- The floating "Your pet" window: the pet's skills with their meters and levels, and its collars. Built inside
-- its own window by the game window's toggle; its zoom window closes it. The meters and collar slots are the
-- HUD's (PetMeter, PetLevel and CollarSlot of the game's dialog).

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kSmall = { "fonts/default.mvec", 13, Color( 40, 36, 30 ) }

ZoomWindow{ name = "petprofile_zoom", x = 0, y = 0, w = 280, h = 220,
	start = "hudpet", target = "petprofilebackdrop", speed = 1600, height = 240, trails = 6,
	Bitmap{ name = "petprofilebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 0.9 },
	Text{ name = "petprofiletitle", x = kCenter, y = 14, w = 220, h = 28, label = "petprofile_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	PetProfile{ name = "petprofile_win", x = 20, y = 48, w = 240, h = 100, meterspeed = 0.6,
		PetMeter( "pet_dig", 6 ), PetMeter( "pet_climb", 30 ), PetMeter( "pet_energy", 54 ),
		PetLevel( "pet_dig_level", 6 ), PetLevel( "pet_climb_level", 30 ), PetLevel( "pet_energy_level", 54 ),
		CollarSlot( 1 ), CollarSlot( 2 ), CollarSlot( 3 ),
	},
	Text{ name = "petprofilecollars", x = 20, y = 150, w = 240, h = 18, label = "petprofile_collars", font = kSmall },
	Button{ name = "petprofileclose", x = kCenter, y = 172, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() ClosePetProfile() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
