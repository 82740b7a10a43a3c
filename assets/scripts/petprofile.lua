-- The floating "Your pet" window: the pet's skills with their meters and levels, and its collars. Built inside
-- its own window by the game window's toggle; its zoom window closes it. The meters and collar slots are the
-- HUD's (PetMeter, PetLevel and CollarSlot of the game's dialog).

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kSmall = { "fonts/default.mvec", 13, Color( 40, 36, 30 ) }

-- The pet's picture, its name, what it likes and its mood head the window; the meters and collars follow. A pet
-- has no name of its own: it is called by its kind ("Your cat"). The mood is the happiness band the pet last
-- told the game (OnPetStateChange).
local gSpecies = GetPetSpecies() or ""
local function PetName()
	if gSpecies == "" then
		return "petprofile_title"
	end
	return "#" .. GetString( "petprofile_name", string.lower( GetString( gSpecies ) ) )
end
local function AboutPet()
	local likes = GetPetLikesStr() or ""
	local dislikes = GetPetDislikesStr() or ""
	local about = likes ~= "" and GetString( "petprofile_likes", likes ) or ""
	if dislikes ~= "" then
		about = about .. ( about ~= "" and " " or "" ) .. GetString( "petprofile_dislikes", dislikes )
	end
	return "#" .. about
end
local function Mood()
	return "#" .. ( PetMoodText and PetMoodText( gPetBand ) or "" )
end

ZoomWindow{ name = "petprofile_zoom", x = 0, y = 0, w = 340, h = 272,
	start = "hudpet", target = "petprofilebackdrop", speed = 1600, height = 272, trails = 6,
	Bitmap{ name = "petprofilebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.134 },
	Bitmap{ name = "petprofilepicture", x = 18, y = 12, image = "pets/" .. gSpecies .. "_hud.png", scale = 0.75 },
	Text{ name = "petprofiletitle", x = 76, y = 8, w = 240, h = 26, label = PetName(),
		flags = kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	Text{ name = "petprofileabout", x = 76, y = 34, w = 250, h = 18, label = AboutPet(), font = kSmall },
	Text{ name = "petprofilemood", x = 76, y = 52, w = 250, h = 18, label = Mood(), font = kSmall },
	PetProfile{ name = "petprofile_win", x = 40, y = 70, w = 240, h = 100, meterspeed = 0.6,
		PetMeter( "pet_dig", 6 ), PetMeter( "pet_climb", 30 ), PetMeter( "pet_energy", 54 ),
		PetLevel( "pet_dig_level", 6 ), PetLevel( "pet_climb_level", 30 ), PetLevel( "pet_energy_level", 54 ),
		CollarSlot( 1 ), CollarSlot( 2 ), CollarSlot( 3 ),
	},
	Text{ name = "petprofilecollars", x = 40, y = 176, w = 270, h = 18, label = "petprofile_collars", font = kSmall },
	Button{ name = "petprofileclose", x = kCenter, y = 212, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() ClosePetProfile() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
