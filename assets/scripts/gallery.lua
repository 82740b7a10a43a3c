-- The widget gallery: a dialog that zooms open and is dragged by its title bar, with overlapping tabs that
-- answer only where they are drawn, engine-4.0 animations, a list that scrolls inside its pane and two
-- name fields: the first clears its suggestion on first use and hides Done while it is empty. Read inside
-- its modal window; closes with "done".

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kLabelFont = { "fonts/default.mvec", 18, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

local function Label( name, x, y, w, text )
	return Text{ name = name, x = x, y = y, w = w, h = 24, label = "#" .. text, font = kLabelFont }
end

-- The push looks at 0.8: 112 x 32.
local function SmallButton( name, x, y, caption, command )
	return Button{ name = name, x = x, y = y, w = 112, h = 32, graphics = kPushLooks, scale = 0.8,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 112, h = 32, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } }
end

-- A tab: its picture's slanted sides are clear, so the neighbour below takes the mouse there. Off, on, over and
-- on-over: the chosen tab is gold, the others blue.
local kTabLooks = { "ui/tab_blue.png", "ui/tab_gold.png", "ui/tab_blue.png", "ui/tab_gold.png" }
local function Tab( name, x, caption, page, on )
	return TabbedButton{ name = name, x = x, y = 52, type = kToggle, graphics = kTabLooks, on = on,
		sound = "sounds/click.ogg", command = function()
			SetLabel( "tabpage", page )
			-- The click toggles the tab after this and turns the others off: a click on the chosen tab keeps it.
			SetButtonToggleState( name, false )
		end,
		Text{ name = "label", x = 0, y = 4, w = 140, h = 30, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kLabelFont } }
end

-- The list scrolls by moving its content inside the pane; rows outside the pane take no clicks.
gGalleryListTop = 0
local kRowHeight = 42
local kRows = 8
local function ScrollList( rows )
	local lowest = -( kRows * kRowHeight - 136 )
	gGalleryListTop = math.max( lowest, math.min( 0, gGalleryListTop + rows * kRowHeight ) )
	SetPosition( "gallerylist", 0, gGalleryListTop )
end

local rows = { name = "gallerylist", x = 0, y = 0, w = 140, h = kRows * kRowHeight }
local seeds = { "Pumpkin", "Sunflower", "Carrot", "Thistle", "Bluebell", "Radish", "Foxglove", "Turnip" }
for i, seed in ipairs( seeds ) do
	table.insert( rows, ScrollableButton{ name = "galleryrow" .. i, x = 0, y = ( i - 1 ) * kRowHeight, w = 140,
		h = 40, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = function() SetLabel( "gallerystatus", seed .. " seeds chosen" ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. seed,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } } )
end

-- The zoom needs the whole screen: the snapshot is taken at the window's origin.
ExpandingWindow{ name = "galleryzoom", x = 0, y = 0, w = 800, h = 600, time = 0.4,
	Window{ name = "gallerypanel", x = 100, y = 60, w = 600, h = 480,
		Bitmap{ name = "gallerybackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 2.0 },
		Text{ name = "gallerytitle", x = kCenter, y = 8, w = 560, h = 34, label = "#Gallery (drag me by this bar)",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
		WindowDragger{ name = "gallerygrip", x = 0, y = 0, w = 600, h = 44, dragwin = "gallerypanel" },

		Window{ name = "gallerytabs", x = 20, y = 0, w = 360, h = 100,
			Tab( "tabseeds", 0, "Seeds", "Seeds to sow this spring", true ),
			Tab( "tabtools", 105, "Tools", "A spade, a rake and a watering can", false ),
			Tab( "tabpets", 210, "Pets", "Eggs hatch in the stable", false ),
		},
		Text{ name = "tabpage", x = 30, y = 96, w = 330, h = 40, label = "#Seeds to sow this spring",
			flags = kVAlignCenter, font = kLabelFont },

		-- Engine-4.0 animations: a lantern playing its own script, a bird flapping mirrored and a still flag.
		AnimWindow{ name = "gallerylantern", x = 430, y = 110, anim = "anims40/lantern.xml", script = "DoAnim" },
		AnimWindow{ name = "gallerybird", x = 520, y = 110, anim = "anims40/bird.anm", script = "DoAnim", flip = 1 },
		AnimWindow{ name = "galleryflag", x = 470, y = 230, anim = "anims/flag.xml", frame = 0 },

		Label( "gallerylisttitle", 30, 146, 200, "Seed list" ),
		Window{ name = "gallerypane", x = 30, y = 172, w = 140, h = 136, Window( rows ) },
		SmallButton( "gallerylistup", 190, 172, "Up", function() ScrollList( 1 ) end ),
		SmallButton( "gallerylistdown", 190, 276, "Down", function() ScrollList( -1 ) end ),

		Label( "gardennametitle", 340, 262, 220, "Garden name" ),
		Window{ name = "gardennamebox", x = 340, y = 288, w = 230, h = 32,
			Bitmap{ name = "gardennamefield", x = 0, y = 0, image = "ui/text_field_230x32.png" },
			TextEdit{ name = "gardenname", x = 6, y = 4, w = 218, h = 24, length = 18, label = "Thistle Patch",
				clearinitial = true, enablewindow = "gallerydone", font = kLabelFont } },
		Label( "petnametitle", 340, 326, 220, "Pet name" ),
		Window{ name = "petnamebox", x = 340, y = 352, w = 230, h = 32,
			Bitmap{ name = "petnamefield", x = 0, y = 0, image = "ui/text_field_230x32.png" },
			TextEdit{ name = "petname", x = 6, y = 4, w = 218, h = 24, length = 18, label = "", font = kLabelFont } },

		Text{ name = "gallerystatus", x = 30, y = 320, w = 300, h = 60, label = "#",
			flags = kVAlignCenter, font = kLabelFont },
		Button{ name = "gallerydone", x = kCenter, y = 420, w = 140, h = 40, graphics = kPushLooks,
			sound = "sounds/click.ogg", command = function() CloseWindow( "done" ) end,
			Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Done",
				flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },
	},
}()

SetFocus( "gardenname" )
