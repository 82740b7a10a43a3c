-- A closer look at one animal of the stable, opened from its slot in the stable menu (which sets
-- gStableProfileIndex to its place in the stable): its portrait, how far each skill has come, what its kind is
-- like and the perk it brings along.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local index = gStableProfileIndex or 0
local species = GetStableAnimalSpecies( index )

local function Skill( name, y, percent, text )
	return Window{ name = name, x = 120, y = y, w = 180, h = 40,
		MeterWindow{ name = name .. "meter", x = 0, y = 0, percent = percent, back = "ui/meter_back.png",
			front = "ui/meter_front.png" },
		Text{ name = name .. "text", x = 0, y = 18, w = 180, h = 18, label = "#" .. text, font = kSmall } }
end

Window{ name = "stableprofilepanel", x = 0, y = 0, w = 375, h = 300,
	Bitmap{ name = "stableprofilebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.25 },
	Text{ name = "stableprofiletitle", x = kCenter, y = 14, w = 280, h = 28, label = "#" .. GetString( species ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	IconWindow{ name = "stableprofileportrait", x = 20, y = 52, w = 90, h = 90, portrait = "pet:" .. index },
	Skill( "stableprofiledig", 52, GetDigMeterPercent( index ), GetDigMeterText( index ) ),
	Skill( "stableprofileclimb", 94, GetClimbMeterPercent( index ), GetClimbMeterText( index ) ),
	Skill( "stableprofileenergy", 136, GetEnergyMeterPercent( index ), GetEnergyMeterText( index ) ),
	Text{ name = "stableprofileabout", x = 20, y = 182, w = 335, h = 36, label = "#" .. GetStableAnimalBulletInfo( index ),
		font = kSmall },
	Text{ name = "stableprofileperk", x = 20, y = 218, w = 335, h = 20, label = "#" .. GetStableAnimalPerkInfo( index ),
		font = kSmall },
	Button{ name = "stableprofileclose", x = kCenter, y = 246, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseStableProfile() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
