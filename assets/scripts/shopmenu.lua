-- The shop menu beside the bag while the player stands at a shop: the shopkeeper, the shop's level, the player's
-- coins and a column of offers; a click buys. The shop builds it inside the inventory's window on arrival.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kTabLooks = { "ui/tab_blue.png", "ui/tab_gold.png", "ui/tab_gold.png" }

local function Buy( i )
	local refusal = IsValidChoice( i )
	if refusal ~= nil and refusal ~= "" then
		FloatingText{ x = 400, y = 300, vely = -20, text = GetString( refusal ), font = "fonts/default.mvec", size = 16,
			r = 250, g = 220, b = 200, life = 2, fade = 1, screen = true, canstack = false }
		return
	end
	DoChoice( i )
end

-- One offer per slot, made by the menu inside "shopslotscroller". The slot's parts share one plain window: a
-- button shows all its own children again whenever its look changes, which would bring back a hidden "Too
-- dear" under the mouse.
function MakeShopSlots( count )
	for i = 0, count - 1 do
		Button{ name = "shopslot" .. i, x = 0, y = i * 50, w = 230, h = 48, graphics = kTabLooks,
			sound = "sounds/click.ogg", command = function() Buy( i ) end,
			Window{ name = "shopslotparts" .. i, x = 0, y = 0, w = 230, h = 48,
				IconWindow{ name = "shopsloticon", x = 4, y = 4, w = 40, h = 40 },
				Text{ name = "shopitemlabel", x = 50, y = 2, w = 176, h = 24, label = "#", flags = kVAlignCenter,
					font = kSmall },
				Text{ name = "shopitemcost", x = 50, y = 24, w = 100, h = 22, label = "#", flags = kVAlignCenter,
					font = { "fonts/default.mvec", 13, Color( 150, 100, 20 ) } },
				Text{ name = "count", x = 150, y = 24, w = 30, h = 22, label = "#", font = kSmall },
				Window{ name = "unavailable", x = 0, y = 0, w = 230, h = 48,
					Text{ name = "unavailablelabel", x = 150, y = 24, w = 76, h = 22, label = "shop_toodear",
						flags = kHAlignRight, font = { "fonts/default.mvec", 12, Color( 170, 40, 30 ) } } },
				Window{ name = "buyback", x = 186, y = 2, w = 40, h = 20,
					Text{ name = "buybackcount", x = 0, y = 0, w = 40, h = 20, label = "#", flags = kHAlignRight,
						font = { "fonts/default.mvec", 12, Color( 40, 90, 160 ) } } } } }()
	end
end

function OnBuyFromStore() PlaySound{ file = "chime" } end

-- A recipe or pattern bought: the shop stays open, and the note says where the thing is made.
function OnStoreRecipeLearned( name )
	-- Under the bag and the shop, clear of their titles and of the HUD's top strip.
	FloatingText{ x = 400, y = 500, text = GetString( "shop_learned", GetString( name ) ),
		font = "fonts/default.mvec", size = 16, r = 255, g = 235, b = 170, life = 4, fade = 1, screen = true,
		canstack = false }
end

ZoomWindow{ name = "shop_zoom", x = 0, y = 0, w = 300, h = 360,
	Bitmap{ name = "shopbackdrop", x = 0, y = 0, image = "ui/panel_tall.png" },
	ShopMenu{ name = "shopmenu_window", x = 0, y = 0, w = 300, h = 360,
		IconWindow{ name = "storenpcicon", x = 14, y = 10, w = 64, h = 64 },
		Text{ name = "shoptitle", x = 84, y = 6, w = 200, h = 26, label = "shop_title", flags = kVAlignCenter,
			font = { "fonts/serif.mvec", 18, Color( 90, 60, 30 ) } },
		MeterWindow{ name = "meter", x = 84, y = 34, back = "ui/meter_back.png", front = "ui/meter_front.png" },
		-- Two lines fit under the 16-pixel meter and above the offers: a shop's level text is a sentence.
		Text{ name = "meter_status", x = 84, y = 52, w = 200, h = 32, label = "#", font = kSmall },
		Bitmap{ name = "shopmoneyicon", x = 14, y = 312, image = "ui/icon_money.png", scale = 0.6 },
		Text{ name = "shopmoney", x = 48, y = 312, w = 100, h = 30, label = "#", flags = kVAlignCenter,
			font = { "fonts/default.mvec", 16, kInk } },
		Window{ name = "shopslotpane", x = 14, y = 84, w = 236, h = 220,
			Window{ name = "shopslotscroller", x = 0, y = 0, w = 232, h = 10 } },
		Window{ name = "shopslotscrollwindow", x = 264, y = 84, w = 18, h = 220,
			Slider{ name = "shopslotscrollbar", x = 0, y = 0, w = 18, h = 220,
				railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
				railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
				sliderrollimage = "ui/slider_thumb_over.png" } } },
}()
