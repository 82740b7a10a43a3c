-- The reward dialog: what the giver hands over, and a button that closes it.

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kInk = Color( 40, 36, 30 )
local count = GetNumPopupRewards and GetNumPopupRewards() or 0

Window{ name = "rewardwindow", x = kCenter, y = kCenter, w = 360, h = 240,
	Bitmap{ name = "rewardbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "rewardtitle", x = kCenter, y = 24, w = 320, h = 36, label = "reward_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Text{ name = "rewardcount", x = kCenter, y = 80, w = 320, h = 60, label = "#" .. count .. " rewards",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
}()
Button{ name = "rewardcontinue", x = kCenter, y = 330, w = 140, h = 40, graphics = kPushLooks, default = true,
	sound = "sounds/click.ogg", command = function() CloseRewardWindow() end,
	Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Continue",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) } } }()
