-- The reward dialog: the items handed over, then what the giver gives in return, popping up one by one, and
-- the button that closes it (moved above the game by the reward window).

local kInk = Color( 40, 36, 30 )
local kHeading = { "fonts/serif.mvec", 18, Color( 90, 60, 30 ) }
local kSmall = { "fonts/default.mvec", 14, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

-- Each column is a tray of its own: a cap, a middle as tall as the rows it holds (the tray takes its picture's
-- size) and a bottom piece that the reward window puts under the middle. Rows start below the heading.
local kColumnWidth = 196
local kCapHeight = 12
local kRowsTop = 34
local kRowHeight = 50
local kMaxRows = 4

local deliveries = math.min( GetNumPopupDeliveries and GetNumPopupDeliveries() or 0, kMaxRows )
local rewards = math.min( GetNumPopupRewards and GetNumPopupRewards() or kMaxRows, kMaxRows )

-- One slot: the picture (the items' and the villagers' pictures are at most 48 pixels) and its line of text.
local function Slot( name, x, y )
	return Window{ name = name, x = x, y = y, w = 180, h = kRowHeight,
		IconWindow{ name = "icon", x = 0, y = 1, w = 48, h = 48 },
		Text{ name = "descrip", x = 52, y = 0, w = 128, h = kRowHeight, label = "#", flags = kVAlignCenter, font = kSmall } }
end

-- A column's tray, sized to its rows, with its heading.
local function Holder( kind, x, rows, title )
	return Window{ name = kind .. "_holder", x = x, y = 0, w = kColumnWidth, h = kRowsTop + rows * kRowHeight + kCapHeight,
		Bitmap{ name = kind .. "_holder_top", x = 0, y = 0, image = "ui/reward_tray_top.png" },
		RewardWindowTray{ name = kind .. "_holder_mid", x = 0, y = kCapHeight, w = kColumnWidth,
			h = kRowsTop - kCapHeight + rows * kRowHeight, image = "ui/reward_tray_mid" .. math.max( rows, 1 ) },
		RewardWindowTray{ name = kind .. "_holder_bot", x = 0, y = 0, w = kColumnWidth, h = kCapHeight,
			image = "ui/reward_tray_bot" },
		Text{ name = kind .. "_title", x = 8, y = 6, w = 180, h = 22, label = title, flags = kHAlignCenter, font = kHeading } }
end

-- Two columns side by side, or the rewards alone in the middle when nothing was handed over.
local kWidth = 450
local rewardX = deliveries > 0 and ( kWidth / 2 + 4 ) or ( ( kWidth - kColumnWidth ) / 2 )
local deliveryX = kWidth / 2 - 4 - kColumnWidth
local rows = math.max( deliveries, rewards )

local children = {
	name = "reward_window", x = 0, y = 56, w = kWidth, h = kRowsTop + rows * kRowHeight + kCapHeight,
	initialdelay = 400, rewarddelay = 300, deliverytorewardpause = 600, deliverydelay = 300,
	Holder( "reward", rewardX, rewards, "reward_rewards_title" ),
	Button{ name = "rewardcontinue", x = 330, y = 410, w = 140, h = 40, graphics = kPushLooks, default = true,
		sound = "sounds/click.ogg", command = function() CloseRewardWindow() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Continue",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) } } },
}
if deliveries > 0 then
	children[ #children + 1 ] = Holder( "delivery", deliveryX, deliveries, "reward_delivered_title" )
end
for i = 0, deliveries - 1 do
	children[ #children + 1 ] = Slot( "delivery" .. i, deliveryX + 8, kRowsTop + i * kRowHeight )
end
for i = 0, rewards - 1 do
	children[ #children + 1 ] = Slot( "reward" .. i, rewardX + 8, kRowsTop + i * kRowHeight )
end

-- The panel's picture is 300 x 240, scaled to the dialog's 450 x 360; the continue button (on the game
-- window) stands in its lower edge, below four rows.
Window{ name = "rewardwindow", x = 175, y = 100, w = kWidth, h = 360,
	Bitmap{ name = "rewardbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.5 },
	Text{ name = "rewardtitle", x = kCenter, y = 16, w = 320, h = 36, label = "reward_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	RewardWindow( children ),
}()
