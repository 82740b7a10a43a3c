-- The main menu dialog: the greeting, the player buttons, the sound switch, the options, the widget
-- gallery and engine demos, more games, the hiscores, play and quit. Read inside its modal window; each
-- button closes the menu with its name, except the sound switch, which acts at once.

local kInk = Color( 40, 36, 30 )
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

local function MenuStatus( text )
	SetLabel( "menustatus", text )
end

-- A push button with a white caption; the command runs when it is pressed.
local function MenuButton( name, x, y, caption, command )
	return Button{ name = name, x = x, y = y, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", rolloversound = "sounds/rollover.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

local function Closing( name )
	return function() CloseWindow( name ) end
end

-- The panel has the size of its picture (300 x 240 scaled by 1.6); two columns of buttons,
-- three in the last row.
MainMenu{ name = "mainmenu", x = kCenter, y = kCenter, w = 480, h = 384,
	Bitmap{ name = "menubackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Text{ name = "menutitle", x = kCenter, y = 10, w = 440, h = 38, label = "#Thistledown Glen",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 90, 60, 30 ) } },
	Text{ name = "welcome", x = kCenter, y = 48, w = 440, h = 28, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 20, kInk } },

	MenuButton( "newplayer", 90, 84, "New player", Closing( "newplayer" ) ),
	MenuButton( "changeplayer", 250, 84, "Choose player", Closing( "changeplayer" ) ),
	MenuButton( "renameplayer", 90, 132, "Rename", Closing( "renameplayer" ) ),
	MenuButton( "deleteplayer", 250, 132, "Delete", Closing( "deleteplayer" ) ),
	MenuButton( "mute", 90, 180, "Sound on/off", function() MenuStatus( MenuToggleMute() ) end ),
	MenuButton( "options", 250, 180, "Options", Closing( "options" ) ),
	MenuButton( "demos", 90, 228, "Engine demos", Closing( "demos" ) ),
	MenuButton( "moregames", 250, 228, "More games", Closing( "moregames" ) ),
	MenuButton( "play", 20, 276, "Play", Closing( "play" ) ),
	MenuButton( "hiscores", 170, 276, "Hiscores", Closing( "hiscores" ) ),
	MenuButton( "quit", 320, 276, "Quit", Closing( "quit" ) ),

	-- Stars twinkle at both ends of the title (screen positions: the panel is centred on the 800 x 600 screen).
	FXWindow{ name = "menufx", x = 0, y = 0, w = 1, h = 1, fx = "fx/titlesparkle.lua", posx = 262, posy = 137 },
	FXWindow{ name = "menufx2", x = 0, y = 0, w = 1, h = 1, fx = "fx/titlesparkle.lua", posx = 538, posy = 137 },

	-- Hover texts: the watcher draws the bubble of the title's hot area, above the title; the greeting's hot area shows a hint
	-- below the buttons instead. The leaf in the corner blocks the mouse only where it is opaque.
	RolloverWatcher{ name = "menuwatcher", x = 0, y = 0, w = 1, h = 1 },
	RolloverWindow{ name = "titlehover", x = 20, y = 10, w = 440, h = 38, watcher = "menuwatcher",
		position = "bottomcenter", positionoffsety = 4, text = "Welcome to the glen: tend, grow and explore" },
	Text{ name = "menuhint", x = kCenter, y = 356, w = 440, h = 24, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	RolloverWindow{ name = "welcomehover", x = 20, y = 48, w = 440, h = 28, activate = "menuhint",
		text = "Choose a player, then press Play" },
	MouseBlockBitmap{ name = "menuleaf", x = 440, y = 344, image = "ui/radio_on.png" },

	Text{ name = "menustatus", x = kCenter, y = 324, w = 440, h = 44, label = "#" .. ( gMenuStatus or "" ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
}()
