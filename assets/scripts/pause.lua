-- The pause menu over the game: the game's clock and music stop while it is on top. It goes on with the game,
-- saves a screenshot in the program's user folder or goes back to the main menu.

local kButtonFont = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kInk = Color( 40, 36, 30 )

local function PauseButton( name, y, caption, command )
	return Button{ name = name, x = kCenter, y = y, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

PauseMusic( true )

Window{ name = "pausepanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "pausebackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "pausetitle", x = kCenter, y = 24, w = 300, h = 36, label = "#Paused",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, Color( 90, 60, 30 ) } },
	PauseButton( "pauseresume", 76, "Back to the game", function()
		PauseMusic( false )
		CloseWindow( "resume" )
	end ),
	PauseButton( "pausescreenshot", 126, "Save a screenshot", function()
		if CreateScreenshot( 0.9 ) then
			-- The picture goes to the folder of the saves (the default one is named), which the README names.
			SetLabel( "pausestatus", "Saved as screenshot.jpg in ~/.local/share/Vantrell/thistledown-glen" )
		else
			SetLabel( "pausestatus", "The screenshot could not be saved." )
		end
	end ),
	PauseButton( "pausequit", 176, "Back to the menu", function() SendGameMessage( "quit" ) end ),
	Text{ name = "pausestatus", x = kCenter, y = 222, w = 320, h = 44, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, kInk } },
}()
