-- The seed menu opened by an empty farm plot: the seeds the meadow's seed shop sells at the player's seed level,
-- with their prices, and the seed level's progress. Choosing one sends the player to plant it.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 14, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kTabLooks = { "ui/tab_blue.png", "ui/tab_gold.png", "ui/tab_gold.png" }

local function Choose( i )
	if IsValidChoice( i ) then
		DoChoice( i )
		CloseFloatingWindows()
	else
		FloatingText{ x = 400, y = 300, vely = -20, text = GetString( "shop_notenoughmoney" ), font = "fonts/default.mvec",
			size = 16, r = 250, g = 220, b = 200, life = 2, fade = 1, screen = true, canstack = false }
	end
end

-- The slot's parts share one plain window, so the button's change of look leaves a hidden "Too dear" hidden.
local function SeedSlot( i )
	return Button{ name = "slot" .. i, x = 20, y = 90 + i * 50, w = 260, h = 46, graphics = kTabLooks,
		sound = "sounds/click.ogg", command = function() Choose( i ) end,
		Window{ name = "slotparts" .. i, x = 0, y = 0, w = 260, h = 46,
			IconWindow{ name = "icon", x = 4, y = 3, w = 40, h = 40 },
			Text{ name = "item", x = 50, y = 0, w = 120, h = 46, label = "#", flags = kVAlignCenter, font = kSmall },
			Text{ name = "cost", x = 170, y = 0, w = 84, h = 46, label = "#", flags = kHAlignRight + kVAlignCenter,
				font = { "fonts/default.mvec", 14, Color( 150, 100, 20 ) } },
			Window{ name = "unavailable", x = 0, y = 0, w = 260, h = 46,
				Text{ name = "unavailablelabel", x = 170, y = 28, w = 84, h = 16, label = "shop_toodear", flags = kHAlignRight,
					font = { "fonts/default.mvec", 11, Color( 170, 40, 30 ) } } } } }
end

SeedMenu{ name = "seedmenu_window", x = 0, y = 0, w = 300, h = 300,
	Bitmap{ name = "seedmenubackdrop", x = 0, y = 0, image = "ui/panel_300x300.png" },
	IconWindow{ name = "npcicon", x = 16, y = 12, w = 64, h = 64 },
	-- The title, the 16-pixel meter and the two lines of its status stand one under the other, above the seeds.
	Text{ name = "seedmenutitle", x = 90, y = 8, w = 190, h = 28, label = "seedmenu_title", flags = kVAlignCenter,
		font = { "fonts/serif.mvec", 22, Color( 90, 60, 30 ) } },
	MeterWindow{ name = "meter", x = 90, y = 38, back = "ui/meter_back.png", front = "ui/meter_front.png" },
	Text{ name = "meter_status", x = 90, y = 56, w = 190, h = 32, label = "#", font = { "fonts/default.mvec", 12, kInk } },
	SeedSlot( 0 ), SeedSlot( 1 ), SeedSlot( 2 ),
	Button{ name = "seedmenuclose", x = kCenter, y = 250, w = 120, h = 36, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseFloatingWindows() end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 36, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}()
