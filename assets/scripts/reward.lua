-- The reward dialog: the items handed over, then what the giver gives in return, popping up one by one, and
-- the button that closes it (moved above the game by the reward window).

local kInk = Color( 40, 36, 30 )
local kHeading = { "fonts/serif.mvec", 18, Color( 90, 60, 30 ) }
local kSmall = { "fonts/default.mvec", 14, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

-- One slot: the picture and its line of text.
local function Slot( name, x, y )
	return Window{ name = name, x = x, y = y, w = 180, h = 36,
		IconWindow{ name = "icon", x = 0, y = 2, w = 32, h = 32 },
		Text{ name = "descrip", x = 38, y = 0, w = 142, h = 36, label = "#", flags = kVAlignCenter, font = kSmall } }
end

local children = {
	name = "reward_window", x = 0, y = 64, w = 420, h = 236,
	initialdelay = 400, rewarddelay = 300, deliverytorewardpause = 600, deliverydelay = 300,
	Window{ name = "delivery_holder", x = 10, y = 0, w = 196, h = 180,
		RewardWindowTray{ name = "delivery_holder_mid", x = 0, y = 0, w = 196, h = 150, image = "ui/hud_panel" },
		RewardWindowTray{ name = "delivery_holder_bot", x = 0, y = 150, w = 196, h = 10, image = "ui/hud_panel" },
		Text{ name = "delivery_title", x = 8, y = 4, w = 180, h = 22, label = "reward_delivered_title", font = kHeading } },
	Window{ name = "reward_holder", x = 214, y = 0, w = 196, h = 180,
		RewardWindowTray{ name = "reward_holder_mid", x = 0, y = 0, w = 196, h = 150, image = "ui/hud_panel" },
		RewardWindowTray{ name = "reward_holder_bot", x = 0, y = 150, w = 196, h = 10, image = "ui/hud_panel" },
		Text{ name = "reward_title_line", x = 8, y = 4, w = 180, h = 22, label = "reward_rewards_title", font = kHeading } },
	Button{ name = "rewardcontinue", x = 330, y = 420, w = 140, h = 40, graphics = kPushLooks, default = true,
		sound = "sounds/click.ogg", command = function() CloseRewardWindow() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Continue",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) } } },
}
for i = 0, 3 do
	children[ #children + 1 ] = Slot( "delivery" .. i, 18, 30 + i * 36 )
	children[ #children + 1 ] = Slot( "reward" .. i, 222, 30 + i * 36 )
end

Window{ name = "rewardwindow", x = 190, y = 120, w = 420, h = 300,
	Bitmap{ name = "rewardbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.4 },
	Text{ name = "rewardtitle", x = kCenter, y = 20, w = 320, h = 36, label = "reward_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	RewardWindow( children ),
}()
