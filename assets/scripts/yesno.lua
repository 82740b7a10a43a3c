-- A yes / no question: DisplayDialog{ "scripts/yesno.lua", body = text, title = text } answers "yes" or "no".

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kInk = Color( 40, 36, 30 )
local t = gDialogTable or {}

local function Answer( name, x, caption, value, default )
	return Button{ name = name, x = x, y = 220, w = 140, h = 40, graphics = kPushLooks, default = default,
		sound = "sounds/click.ogg", command = function() CloseWindow( value ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

Window{ name = "yesnopanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "yesnobackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "yesnotitle", x = kCenter, y = 24, w = 320, h = 36, label = "#" .. ( t.title or "" ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Text{ name = "yesnobody", x = kCenter, y = 70, w = 320, h = 140, label = t.body or "#",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
	Answer( "yesbutton", 30, "Yes", "yes", true ),
	Answer( "nobutton", 190, "No", "no", false ),
}()
