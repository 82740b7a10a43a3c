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

Window{ name = "avatarconfirmpanel", x = kCenter, y = kCenter, w = 360, h = 384,
	Bitmap{ name = "avatarconfirmbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Bitmap{ name = "avatarconfirmfoot", x = 0, y = 288, image = "ui/hud_panel.png" },
	Text{ name = "avatarconfirmtitle", x = kCenter, y = 20, w = 320, h = 36, label = "#Is this you?",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	-- The model stands on the panel's floor, turning a full round every four seconds.
	AvatarConfirm{ name = "avatarconfirm", x = 0, y = 0, w = 360, h = 320, avposx = 400, avposy = 420, avrot = 1.5708 },
	Answer( "avatarconfirmyes", 30, "Yes!", "yes" ),
	Answer( "avatarconfirmno", 190, "Not yet", "no" ),
}()
