-- The game's dialog: the modal 'thegame' holding the game window and its HUD: the money, the pet's HUD, the
-- chores' medal progress bar, the buttons of the floating windows and the pause menu. Escape pauses the game,
-- and in developer mode 'c' opens the console.

local kInk = Color( 60, 44, 28 )
local kButtonFont = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

local function HudButton( name, x, caption, command )
	return Button{ name = name, x = x, y = 8, w = 84, h = 28, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 84, h = 28, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- Run by the game window once its children exist: the greeting drifts up and fades, with sparkles and a chime.
function OnInitGame()
	gShowProgressMedals = false
	FloatingText{ x = 400, y = 120, vely = -20, text = "Welcome to the glen!", font = "fonts/default.mvec",
		size = 22, r = 255, g = 235, b = 170, life = 3, fade = 1, screen = true, canstack = false }
	StartParticle{ file = "fx/hatch.lua", name = "welcomefx", x = 400, y = 90, screen = true }
	PlaySound{ file = "chime" }
end

-- A progress medal was won: the popup line names it.
function OnProgressMedal( index )
	SetMedalPopupText( "#A new medal: " .. GetString( "progress_medal_" .. index .. "_off" ) )
end

function OnMedalEarned( index )
	SetMedalPopupText( "#Medal " .. index .. " earned!" )
end

function CheckForMedal( index )
end

function OnDialogZoom( opening )
end

function OpenPauseMenu()
	DoModal( "scripts/pause.lua" )
end

PushModal( "thegame" )

GameWindow{ name = "game_win", x = 0, y = 0, w = 800, h = 600,
	Text{ name = "gamelevel", x = kCenter, y = 150, w = 400, h = 40, label = "#The meadow",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, Color( 90, 60, 30 ) } },
	Text{ name = "gamehint", x = kCenter, y = 260, w = 500, h = 30,
		label = "#Esc pauses the game; the pause menu saves a screenshot.",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, kInk } },

	-- The HUD along the top: money, the floating windows and the pause menu.
	Window{ name = "uihud", x = 0, y = 0, w = 800, h = 44,
		Bitmap{ name = "hudpanel", x = 0, y = 0, image = "ui/hud_panel.png" },
		Text{ name = "moneylabel", x = 12, y = 12, w = 60, h = 20, label = "#Coins:",
			font = { "fonts/default.mvec", 16, kInk } },
		Text{ name = "mainmoney", x = 70, y = 12, w = 80, h = 20, label = "#0",
			font = { "fonts/default.mvec", 16, kInk } },
		HudButton( "hudinventory", 310, "Bag", function() OpenInventory() end ),
		HudButton( "hudchores", 400, "Chores", function() OpenQuestTracker() end ),
		HudButton( "hudcraft", 490, "Craft", function() OpenCraft() end ),
		HudButton( "hudpet", 580, "Pet", function() OpenPetProfile() end ),
		HudButton( "hudmenu", 700, "Menu", function() OpenPauseMenu() end ),
	},
	PetHud{ name = "pethud", x = 10, y = 520, w = 120, h = 70 },
	MiniMap{ name = "minimap", x = 690, y = 490, w = 100, h = 100 },
	Window{ name = "skiptutorial", x = 340, y = 560, w = 120, h = 30 },

	-- The chores towards the next progress medal: the meter fills as chores are done.
	ProgressBar{ name = "progressbar", x = 250, y = 52, w = 300, h = 44, meterspeed = 0.5,
		Bitmap{ name = "progressback", x = 0, y = 0, image = "ui/hud_panel.png" },
		MeterWindow{ name = "progressmeter", x = 44, y = 6, back = "ui/meter_back", front = "ui/meter_front",
			percent = 0, colors = { Color( 220, 90, 60 ), Color( 240, 200, 70 ), Color( 90, 190, 90 ) } },
		Text{ name = "progresstext", x = 44, y = 24, w = 200, h = 18, label = "#",
			font = { "fonts/default.mvec", 13, kInk } },
		Bitmap{ name = "progressicon", x = 6, y = 6, image = "ui/quest/medal_1_small.png" },
		RolloverWindow{ name = "progressiconrollover", x = 6, y = 6, w = 32, h = 32, text = "" },
	},
	Text{ name = "medals_popup_text", x = kCenter, y = 100, w = 500, h = 24, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 120, 70, 20 ) } },
}()
