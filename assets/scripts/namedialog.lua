-- The player-name dialog: a title, a text edit and OK / Cancel. Read inside its modal window after
-- gNameDialogTitle and gNameDialogText are set; OK leaves the typed name in gNameDialogText. A name given
-- to change clears at the first key or click, and OK shows only while the field holds a name.

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

-- Enter presses OK (while it shows) and Escape presses Cancel.
local function DialogButton( name, x, caption, command, key )
	return Button{ name = name, x = x, y = 200, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command, default = key == "default", cancel = key == "cancel",
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The panel has the size of its picture (300 x 240 scaled by 1.2).
Window{ name = "namepanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "namebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "nametitle", x = kCenter, y = 40, w = 340, h = 36, label = "#" .. ( gNameDialogTitle or "" ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Window{ name = "nameeditbox", x = kCenter, y = 110, w = 260, h = 34,
		Bitmap{ name = "namefield", x = 0, y = 0, image = "ui/text_field.png" },
		TextEdit{ name = "playername", x = 6, y = 5, w = 248, h = 24, length = 20,
			label = gNameDialogText or "", clearinitial = ( gNameDialogText or "" ) ~= "", enablewindow = "nameok",
			font = { "fonts/default.mvec", 18, kInk } },
	},
	DialogButton( "nameok", 30, "OK", function()
		gNameDialogText = GetLabel( "playername" )
		CloseWindow( "ok" )
	end, "default" ),
	DialogButton( "namecancel", 190, "Cancel", function() CloseWindow( "cancel" ) end, "cancel" ),
}()

-- Typing goes straight into the name; without one there is nothing to confirm yet.
SetFocus( "playername" )
if ( gNameDialogText or "" ) == "" then
	SetWindowVisible( "nameok", false )
end
