-- The game's dialog: the modal 'thegame' holding the game window. The game itself comes later; until then the
-- window shows where the player is and leads back to the menu, which deletes the world on its way.

-- Run by the game window once its children exist.
function OnInitGame()
end

PushModal( "thegame" )

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

GameWindow{ name = "game_win", x = 0, y = 0, w = 800, h = 600,
	Bitmap{ name = "gamebackdrop", x = kCenter, y = 150, image = "ui/panel.png", scale = 1.4 },
	Text{ name = "gamelevel", x = kCenter, y = 200, w = 400, h = 40, label = "#The meadow is ready.",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, Color( 90, 60, 30 ) } },
	Button{ name = "gameback", x = kCenter, y = 300, w = 160, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() PopModal( "scripts/game.lua" ) end,
		Text{ name = "label", x = 0, y = 0, w = 160, h = 40, label = "#Back to the menu",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) } } },
}()

-- The level's effects: a greeting that drifts up and fades, sparkles at the centre and a chime.
if FloatingText then
	FloatingText{ x = 400, y = 120, vely = -20, text = "Welcome to the glen!", font = "fonts/default.mvec",
		size = 22, r = 255, g = 235, b = 170, life = 3, fade = 1, screen = true, canstack = false }
	StartParticle{ file = "fx/hatch.lua", name = "welcomefx", x = 400, y = 90, screen = true }
	PlaySound{ file = "chime" }
end
