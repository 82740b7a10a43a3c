-- The developer console: one command line; Enter or "Run" hands it to DoCheat and shows the answer.

local kButtonFont = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kInk = Color( 40, 36, 30 )

local function RunCheat()
	local answer = DoCheat( GetLabel( "cheatline" ) ) or ""
	SetLabel( "cheatanswer", answer )
	SetLabel( "cheatline", "" )
end

Window{ name = "cheatpanel", x = kCenter, y = kCenter, w = 440, h = 200,
	Bitmap{ name = "cheatbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.47 },
	Text{ name = "cheattitle", x = kCenter, y = 16, w = 400, h = 30, label = "#Developer console",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 22, Color( 90, 60, 30 ) } },
	Window{ name = "cheateditbox", x = kCenter, y = 56, w = 380, h = 30,
		Bitmap{ name = "cheatfield", x = 0, y = 0, image = "ui/text_field_380x30.png" },
		TextEdit{ name = "cheatline", x = 4, y = 3, w = 372, h = 24, length = 60, label = "",
			font = { "fonts/default.mvec", 16, kInk } },
	},
	Text{ name = "cheatanswer", x = kCenter, y = 96, w = 400, h = 40, label = "#",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, kInk } },
	Button{ name = "cheatrun", x = 70, y = 146, w = 140, h = 36, graphics = kPushLooks, default = true,
		sound = "sounds/click.ogg", command = RunCheat,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 36, label = "#Run",
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },
	Button{ name = "cheatclose", x = 230, y = 146, w = 140, h = 36, graphics = kPushLooks, cancel = true,
		sound = "sounds/click.ogg", command = function() CloseWindow( "close" ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 36, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } },
}()

SetFocus( "cheatline" )
