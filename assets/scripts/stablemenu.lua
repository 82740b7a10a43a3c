-- The stable's dialog, opened by walking into the stable: the animals other than the one following the player,
-- each with its levels, a meter while it is still in its egg and the buttons to take it along, look at it or
-- let it go; the free nests, where an egg dragged from the egg column on the right starts to hatch; and the
-- button that buys one more nest.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kName = { "fonts/serif.mvec", 17, Color( 90, 60, 30 ) }
local kButtonFont = { "fonts/default.mvec", 14, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kSlotPitch = 76

-- A small link-like button without a picture.
local function LinkButton( name, x, y, w, label, command )
	return Button{ name = name, x = x, y = y, w = w, h = 20, sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = w, h = 20, label = label, flags = kHAlignCenter + kVAlignCenter,
			font = { "fonts/default.mvec", 13, Color( 40, 90, 160 ) } } }
end

local function PushButton( name, x, y, w, h, label, command )
	return Button{ name = name, x = x, y = y, w = w, h = h, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = command,
		Text{ name = "label", x = 0, y = 0, w = w, h = h, label = label, flags = kHAlignCenter + kVAlignCenter,
			font = kButtonFont } }
end

local function Note( text )
	FloatingText{ x = 400, y = 300, vely = -20, text = text, font = "fonts/default.mvec", size = 16,
		r = 250, g = 220, b = 200, life = 2, fade = 1, screen = true, canstack = false }
end

-- Asks before an animal leaves the stable for good.
local function Dismiss( slot )
	local species = GetStableAnimalSpecies( ChoiceNumToPetNum( slot ) )
	if DisplayDialog{ "scripts/yesno.lua", title = GetString( "stablemenu_dismiss_title" ),
			body = "#" .. GetString( "stablemenu_dismiss_ask", GetString( species ) ) } == "yes" then
		DismissAnimal( slot )
	end
end

local function TakeAlong( slot )
	DoStableChoice( slot )
	Note( GetString( "stablemenu_petswap", GetString( GetStableAnimalSpecies( GetCurrentPetIndex() ) ) ) )
end

local function ShowProfile( slot )
	gStableProfileIndex = ChoiceNumToPetNum( slot )
	OpenStableProfile()
end

local function Stat( name, label, y )
	return Window{ name = name .. "row", x = 74, y = y, w = 80, h = 15,
		Text{ name = name .. "label", x = 0, y = 0, w = 52, h = 15, label = label, font = kSmall },
		Text{ name = name, x = 52, y = 0, w = 26, h = 15, label = "#", font = kSmall } }
end

-- One slot per animal, then one free nest per nest left, made by the menu inside "stableslotscroller".
-- "incubating" lies over the buttons: an animal still in its egg cannot be taken along yet.
function MakeStableSlots( animals, nests )
	for i = 0, animals - 1 do
		Window{ name = "slot" .. i, x = 0, y = i * kSlotPitch, w = 330, h = 72,
			Bitmap{ name = "slotback", x = 0, y = 0, image = "ui/stable_slot.png" },
			IconWindow{ name = "stablesloticon", x = 4, y = 4, w = 64, h = 64 },
			Text{ name = "species", x = 74, y = 2, w = 84, h = 22, label = "#", flags = kVAlignCenter, font = kName },
			Stat( "dig", "stablemenu_dig", 26 ), Stat( "climb", "stablemenu_climb", 40 ),
			Stat( "happy", "stablemenu_happy", 54 ),
			PushButton( "choose", 186, 4, 140, 40, "stablemenu_choose", function() TakeAlong( i ) end ),
			LinkButton( "profile", 186, 48, 66, "stablemenu_profile", function() ShowProfile( i ) end ),
			LinkButton( "dismiss", 260, 48, 66, "stablemenu_dismiss", function() Dismiss( i ) end ),
			Window{ name = "incubating", x = 156, y = 2, w = 172, h = 68,
				Bitmap{ name = "incubatingback", x = 0, y = 0, image = "ui/stable_incubating.png" },
				Text{ name = "incubatinglabel", x = 6, y = 4, w = 160, h = 18, label = "stablemenu_incubating",
					font = kSmall },
				MeterWindow{ name = "meter", x = 6, y = 24, back = "ui/meter_back.png", front = "ui/meter_front.png" },
				Text{ name = "metertime", x = 6, y = 44, w = 160, h = 18, label = "#", font = kSmall } } }()
	end
	for j = 0, nests - 1 do
		Window{ name = "emptyslot", x = 0, y = ( animals + j ) * kSlotPitch, w = 330, h = 72,
			Bitmap{ name = "emptyslotback", x = 0, y = 0, image = "ui/stable_slot.png" },
			Bitmap{ name = "nestpicture", x = 8, y = 16, image = "ui/nest.png" },
			Text{ name = "emptyslotlabel", x = 74, y = 0, w = 250, h = 72, label = "stablemenu_emptynest",
				flags = kVAlignCenter, font = kSmall } }()
	end
end

-- One slot per egg in the bag, made by the egg menu inside "eggslotscroller".
function MakeStableEggSlots( count )
	for i = 0, count - 1 do
		Window{ name = "eggslot" .. i, x = 0, y = i * 56, w = 150, h = 54,
			Bitmap{ name = "eggslotback", x = 0, y = 0, image = "ui/stable_eggslot.png" },
			EggSlot{ name = "eggsloticon", x = 2, y = 3, w = 48, h = 48 },
			Text{ name = "species", x = 54, y = 2, w = 94, h = 18, label = "#", font = kSmall },
			Text{ name = "diglabel", x = 54, y = 20, w = 30, h = 15, label = "stablemenu_dig_short", font = kSmall },
			Text{ name = "dig", x = 84, y = 20, w = 20, h = 15, label = "#", font = kSmall },
			Text{ name = "climblabel", x = 54, y = 36, w = 30, h = 15, label = "stablemenu_climb_short", font = kSmall },
			Text{ name = "climb", x = 84, y = 36, w = 20, h = 15, label = "#", font = kSmall },
			Text{ name = "happylabel", x = 104, y = 20, w = 30, h = 15, label = "stablemenu_happy_short", font = kSmall },
			Text{ name = "happy", x = 134, y = 20, w = 16, h = 15, label = "#", font = kSmall } }()
	end
end

local function Scrollbar( name, x, h )
	return Window{ name = name .. "window", x = x, y = 24, w = 18, h = h,
		Slider{ name = name .. "bar", x = 0, y = 0, w = 18, h = h,
			railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
			railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
			sliderrollimage = "ui/slider_thumb_over.png" } }
end

local function BuyNestPressed()
	if not BuyNest() then
		Note( GetString( "shop_notenoughmoney" ) )
	end
end

Window{ name = "stablemenupanel", x = 0, y = 0, w = 570, h = 456,
	Bitmap{ name = "stablebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.9 },
	Text{ name = "stabletitle", x = kCenter, y = 12, w = 300, h = 30, label = "stablemenu_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 22, Color( 90, 60, 30 ) } },
	StableMenu{ name = "stablemenu_window", x = 14, y = 48, w = 356, h = 396,
		Text{ name = "stableanimals", x = 0, y = 0, w = 330, h = 20, label = "stablemenu_animals", font = kSmall },
		Window{ name = "stableslotpane", x = 0, y = 24, w = 334, h = 304,
			Window{ name = "stableslotscroller", x = 0, y = 0, w = 330, h = 10 } },
		Scrollbar( "stableslotscroll", 338, 304 ),
		Window{ name = "buynest", x = 0, y = 342, w = 330, h = 40,
			PushButton( "buynestbutton", 0, 0, 140, 40, "stablemenu_buynest", BuyNestPressed ),
			Text{ name = "nestamount", x = 150, y = 0, w = 180, h = 40, label = "#", flags = kVAlignCenter,
				font = { "fonts/default.mvec", 15, Color( 150, 100, 20 ) } } } },
	Text{ name = "stableeggs", x = 384, y = 48, w = 170, h = 20, label = "stablemenu_eggs", font = kSmall },
	EggMenu{ name = "eggmenu_window", x = 384, y = 48, w = 172, h = 330,
		Window{ name = "eggslotpane", x = 0, y = 24, w = 150, h = 304,
			Window{ name = "eggslotscroller", x = 0, y = 0, w = 150, h = 10 } },
		Scrollbar( "eggslotscroll", 154, 304 ) },
	Text{ name = "stableegghint", x = 384, y = 384, w = 170, h = 20, label = "stablemenu_egghint",
		font = { "fonts/default.mvec", 11, kInk } },
	PushButton( "stablemenuclose", 404, 404, 130, 36, "#Close", function() CloseFloatingWindows() end ),
}()
