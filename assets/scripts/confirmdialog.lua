-- A yes / no question: gConfirmText is shown above the two buttons. Closes with "yes" or "no".

local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

local function DialogButton( name, x, caption, value )
	return Button{ name = name, x = x, y = 190, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseWindow( value ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The panel has the size of its picture (300 x 240 scaled by 1.2).
Window{ name = "confirmpanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "confirmbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "confirmtext", x = kCenter, y = 60, w = 330, h = 60, label = "#" .. ( gConfirmText or "" ),
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 20, Color( 40, 36, 30 ) } },
	DialogButton( "confirmyes", 30, "Yes", "yes" ),
	DialogButton( "confirmno", 190, "No", "no" ),
}()
