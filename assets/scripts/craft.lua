-- The floating "The workbench" window: learned recipes and patterns by kind, their ingredients, the colours of
-- clothing and bouquets, how many to make, and the cook button. Built inside "craftwin" by the game window's
-- toggle; its zoom window closes it.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kHeading = { "fonts/serif.mvec", 16, Color( 90, 60, 30 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kSmallPushLooks = { "ui/button_w28_normal.png", "ui/button_w28_down.png", "ui/button_w28_over.png" }
local kSmallButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }
-- A button takes its pictures' size: off, on, over and on-over of a tab of the given size, the chosen one gold.
local function TabLooks( w, h )
	local stem = "ui/tab_" .. w .. "x" .. h .. "_"
	return { stem .. "blue.png", stem .. "gold.png", stem .. "blue.png", stem .. "gold.png" }
end
local kToggleLooks = { "ui/toggle_off.png", "ui/toggle_on.png", "ui/toggle_over.png", "ui/toggle_on.png" }

-- One slot per recipe, made by the menu inside "slotscroller"; a tab with none says so in place of a recipe.
function MakeCraftSlots( count )
	SetLabel( "craft_empty", count == 0 and "Nothing to make here yet. Recipes and patterns come from the shops and as rewards." or "" )
	SetWindowVisible( "craft_cook_disabled_label", count > 0 )
	SetLabel( "craft_made", "" )
	for i = 0, count - 1 do
		-- The checkmark sits in a window of its own: the button shows every child again when its look changes,
		-- and the checkmark must stay as the menu leaves it.
		Button{ name = "slot" .. i, type = kRadio, x = 0, y = i * 44, w = 150, h = 42, graphics = TabLooks( 150, 42 ),
			sound = "sounds/click.ogg", command = function() DoChoice( i ) end,
			IconWindow{ name = "recipesloticon", x = 4, y = 5, w = 32, h = 32 },
			Text{ name = "recipelabel", x = 40, y = 0, w = 96, h = 42, label = "#", flags = kVAlignCenter, font = kSmall },
			Window{ name = "checkmarkholder", x = 118, y = 0, w = 32, h = 42,
				Bitmap{ name = "checkmark", x = 12, y = 2, image = "ui/checkmark.png" } } }()
	end
end

-- The kinds of things made here, and the clothing slots the clothing tab offers.
local kModes = { { "craft_mode_food", 0, "" }, { "craft_mode_clothing", 1, "top" }, { "craft_mode_bouquet", 2, "" },
	{ "craft_mode_collar", 3, "" } }
local kClothing = { "hat", "top", "bot", "jacket" }

-- Only the clothing kind has slot tabs: the other kinds show none, so the tabs never offer jackets beside food.
-- Also called when the workbench is opened on a recipe of some kind (ForceOpenCraftMenu).
function ShowCraftMode( mode )
	for i, entry in ipairs( kModes ) do
		SetButtonToggleState( "craftmode" .. ( i - 1 ), entry[ 2 ] == mode )
	end
	for _, slot in ipairs( kClothing ) do
		SetWindowVisible( "clothing_" .. slot, mode == 1 )
	end
end

local function ModeTab( i, entry )
	return Button{ name = "craftmode" .. ( i - 1 ), type = kRadio, x = 10 + ( i - 1 ) * 92, y = 40, w = 90, h = 26,
		graphics = TabLooks( 90, 26 ), on = ( i == 1 ), sound = "sounds/click.ogg",
		command = function()
			SetMode( entry[ 2 ], entry[ 3 ], 0 )
			ShowCraftMode( entry[ 2 ] )
		end,
		Text{ name = "label", x = 0, y = 0, w = 90, h = 26, label = entry[ 1 ], flags = kHAlignCenter + kVAlignCenter,
			font = kSmall } }
end

local function ClothingTab( i, slot )
	return Button{ name = "clothing_" .. slot, type = kRadio, x = 10 + ( i - 1 ) * 82, y = 70, w = 80, h = 22,
		graphics = TabLooks( 80, 22 ), on = ( slot == "top" ), sound = "sounds/click.ogg",
		command = function() SetMode( 1, slot, 0 ) end,
		Text{ name = "label", x = 0, y = 0, w = 80, h = 22, label = "craft_slot_" .. slot,
			flags = kHAlignCenter + kVAlignCenter, font = kSmall } }
end

-- One ingredient: its 48-pixel picture in a slot frame of the same size, and its counts to the right of it.
local function IngredientRow( i )
	return Window{ name = "ing" .. i, x = 0, y = i * 52, w = 180, h = 50,
		Bitmap{ name = "ingtray", x = 0, y = 1, image = "ui/bag_slot.png" },
		Button{ name = "ingbutton", x = 0, y = 1, w = 48, h = 48, command = function()
			local recipe = CraftIngredientIconPressed( i )
			if recipe ~= nil and recipe ~= "" then ForceOpenCraftMenu( recipe ) end end },
		IconWindow{ name = "ingicon", x = 0, y = 1, w = 48, h = 48 },
		Text{ name = "count", x = 54, y = 6, w = 70, h = 20, label = "#", font = { "fonts/default.mvec", 13, Color( 160, 50, 40 ) } },
		Text{ name = "countdone", x = 54, y = 6, w = 70, h = 20, label = "#", font = { "fonts/default.mvec", 13, Color( 40, 120, 40 ) } },
		Text{ name = "need", x = 54, y = 26, w = 100, h = 18, label = "#", font = kSmall },
		Bitmap{ name = "checkmark", x = 130, y = 8, image = "ui/checkmark.png" },
		Window{ name = "ingfull", x = 0, y = 0, w = 1, h = 1 } }
end

-- Four colour choices, each a toggle holding its swatch, and the sixteen palette colours.
local choices = { name = "colorchoices", x = 190, y = 96, w = 90, h = 24 }
for i = 0, 3 do
	choices[ #choices + 1 ] = Button{ name = "color" .. i, type = kToggle, x = i * 22, y = 0, w = 20, h = 20,
		graphics = kToggleLooks, command = function() SetActiveColorChoice( i ) end,
		ColorWindow{ name = "colorwin", x = 3, y = 3, w = 14, h = 14 } }
end
local palette = { name = "palette_tray", x = 250, y = 196, w = 200, h = 28 }
for j = 0, 15 do
	palette[ #palette + 1 ] = Button{ name = "palbutton" .. j, x = ( j % 8 ) * 24, y = math.floor( j / 8 ) * 14,
		w = 22, h = 12, command = function() DoPaletteChoice( j ) end,
		ColorWindow{ name = "pal" .. j, x = 0, y = 0, w = 22, h = 12 } }
end

local menu = { name = "craftmenu", x = 0, y = 96, w = 460, h = 260, avscale = 1.0, avx = 0, avy = 0,
	palettechoicepos = { 250, 196, 250, 196, 250, 196, 250, 196 },
	Window{ name = "slotpane", x = 10, y = 0, w = 150, h = 250,
		Window{ name = "slotscroller", x = 0, y = 0, w = 150, h = 10 } },
	Window{ name = "slotscrollwindow", x = 162, y = 0, w = 18, h = 250,
		Slider{ name = "slotscrollbar", x = 0, y = 0, w = 18, h = 250,
			railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
			railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
			sliderrollimage = "ui/slider_thumb_over.png" } },
	-- The recipe's picture lies inside its area, so a tab with nothing chosen shows no picture.
	Window{ name = "mainslot", x = 190, y = 0, w = 80, h = 90,
		IconWindow{ name = "recipeicon", x = 10, y = 10, w = 64, h = 64 } },
	-- What the last cooking made, written by OnCraftDone while the workbench is open.
	Text{ name = "craft_made", x = 190, y = 204, w = 260, h = 40, label = "#", flags = kHAlignCenter + kVAlignCenter,
		font = { "fonts/default.mvec", 14, Color( 40, 120, 40 ) } },
	Text{ name = "craft_empty", x = 190, y = 20, w = 260, h = 80, label = "#", flags = kHAlignCenter + kVAlignCenter,
		font = kSmall },
	Window{ name = "ingredients", x = 280, y = 0, w = 180, h = 160,
		IngredientRow( 0 ), IngredientRow( 1 ), IngredientRow( 2 ) },
	Window( choices ),
	Window( palette ),
	-- The amount's buttons have pictures of their own size (28 x 32), so they show whole.
	Window{ name = "craftamountwin", x = 190, y = 161, w = 120, h = 32,
		Button{ name = "craftless", x = 0, y = 0, w = 28, h = 32, graphics = kSmallPushLooks,
			command = function() ChangeCraftAmount( -1 ) end,
			Text{ name = "label", x = 0, y = 0, w = 28, h = 32, label = "#-", flags = kHAlignCenter + kVAlignCenter,
				font = kSmallButtonFont } },
		Text{ name = "craftamount", x = 30, y = 0, w = 40, h = 32, label = "#1", flags = kHAlignCenter + kVAlignCenter,
			font = kHeading },
		Button{ name = "craftmore", x = 72, y = 0, w = 28, h = 32, graphics = kSmallPushLooks,
			command = function() ChangeCraftAmount( 1 ) end,
			Text{ name = "label", x = 0, y = 0, w = 28, h = 32, label = "#+", flags = kHAlignCenter + kVAlignCenter,
				font = kSmallButtonFont } } },
	Button{ name = "craft_cook", x = 320, y = 160, w = 130, h = 34, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = function() if IngredientsComplete() then Cook() end end,
		Text{ name = "label", x = 0, y = 0, w = 130, h = 34, label = "craft_cook", flags = kHAlignCenter + kVAlignCenter,
			font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
	-- The button's disabled look: its own words greyed while an ingredient is short (the ingredient rows say
	-- what is needed); on a tab with nothing learned the words stay away and "craft_empty" says why.
	Window{ name = "craft_cook_disabled", x = 320, y = 160, w = 130, h = 34,
		Text{ name = "craft_cook_disabled_label", x = 0, y = 0, w = 130, h = 34, label = "craft_cook",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 150, 140, 125 ) } } },
}
ZoomWindow{ name = "craft_zoom", x = 0, y = 0, w = 480, h = 400,
	start = "hudcraft", target = "craftbackdrop", speed = 1600, height = 240, trails = 6,
	Bitmap{ name = "craftbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Text{ name = "crafttitle", x = kCenter, y = 10, w = 220, h = 28, label = "craft_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	ModeTab( 1, kModes[ 1 ] ), ModeTab( 2, kModes[ 2 ] ), ModeTab( 3, kModes[ 3 ] ), ModeTab( 4, kModes[ 4 ] ),
	ClothingTab( 1, kClothing[ 1 ] ), ClothingTab( 2, kClothing[ 2 ] ), ClothingTab( 3, kClothing[ 3 ] ),
	ClothingTab( 4, kClothing[ 4 ] ),
	CraftMenu( menu ),
	Button{ name = "craftclose", x = kCenter, y = 356, w = 140, h = 36, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseCraft() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 36, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
-- The workbench opens on food.
ShowCraftMode( 0 )
