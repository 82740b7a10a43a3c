-- The creator's last question: the look being built turns once more; "yes" keeps it, "no" goes back to it.
-- Read by DisplayDialog{ "scripts/avatarconfirm.lua" } over the creator, whose window it shows.

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kButtonFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }

local function Answer( name, x, caption, value )
	return Button{ name = name, x = x, y = 330, w = 140, h = 40, graphics = kPushLooks, sound = "sounds/click.ogg",
		command = function() CloseWindow( value ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. caption,
			flags = kHAlignCenter + kVAlignCenter, font = kButtonFont } }
end

-- The panel has the size of its picture (300 x 240 scaled by 1.6), so the whole model and both answers lie
-- on it: the model's feet stand on the floor at y 312 of the panel (420 on the screen, where it is drawn)
-- and its head is well below the title.
Window{ name = "avatarconfirmpanel", x = kCenter, y = kCenter, w = 480, h = 384,
	Bitmap{ name = "avatarconfirmbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Text{ name = "avatarconfirmtitle", x = kCenter, y = 20, w = 440, h = 36, label = "#Is this you?",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	-- The model stands on the panel's floor, turning a full round every four seconds.
	AvatarConfirm{ name = "avatarconfirm", x = 0, y = 0, w = 480, h = 320, avposx = 400, avposy = 420, avrot = 1.5708 },
	Answer( "avatarconfirmyes", 80, "Yes!", "yes" ),
	Answer( "avatarconfirmno", 260, "Not yet", "no" ),
}()
