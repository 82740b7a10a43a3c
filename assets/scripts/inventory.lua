-- The floating "Your bag" window: the bag's stacks or, on the clothing tab, the pieces of one outfit slot, with a
-- trash can to drop things into. Built inside "inventorywin" by the game window's toggle; in a shop (gShopMode)
-- its slots sell to the shop menu beside it. Its zoom window closes it.

local kInk = Color( 40, 36, 30 )
local kSmall = { "fonts/default.mvec", 13, kInk }
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
-- Off, on, over and on-over: the open tab is gold. The pictures have the tabs' size.
local kTabLooks = { "ui/tab_100x26_blue.png", "ui/tab_100x26_gold.png", "ui/tab_100x26_blue.png",
	"ui/tab_100x26_gold.png" }
local kSlotSize = 52
-- The worn piece's "x" in the slot's corner has pictures of its own size.
local kRemoveLooks = { "ui/button_16x16_normal.png", "ui/button_16x16_down.png", "ui/button_16x16_over.png" }

-- Four slots to a row, made by the inventory window inside "slotscroller".
function MakeInvSlots( count )
	for i = 0, count - 1 do
		InventorySlot{ name = "slot" .. i, x = ( i % 4 ) * kSlotSize, y = math.floor( i / 4 ) * kSlotSize,
			w = kSlotSize - 4, h = kSlotSize - 4, buymode = gShopMode,
			Bitmap{ name = "slottray", x = 0, y = 0, image = "ui/bag_slot.png" },
			-- The count stands on the pale plate in the frame's corner.
			Text{ name = "count", x = 24, y = 31, w = 22, h = 15, label = "#", flags = kHAlignCenter + kVAlignCenter,
				font = { "fonts/default.mvec", 12, kInk } },
			Button{ name = "remove", x = 32, y = 0, w = 16, h = 16, graphics = kRemoveLooks,
				command = function() InventoryRemove( 0 ) end,
				Text{ name = "label", x = 0, y = 0, w = 16, h = 16, label = "#x", flags = kHAlignCenter + kVAlignCenter,
					font = kSmall } } }()
	end
end

function OnInventoryClick() end
function OnSellToStore() PlaySound{ file = "chime" }; PostTutorialEvent( "itemsold" ) end
function OnClothingRemoved() ReloadAvatar() end

local function Tab( name, x, caption, on, command )
	return Button{ name = name, type = kRadio, x = x, y = 40, w = 100, h = 26, graphics = kTabLooks, on = on,
		sound = "sounds/click.ogg", command = command,
		Text{ name = "label", x = 0, y = 0, w = 100, h = 26, label = caption, flags = kHAlignCenter + kVAlignCenter,
			font = kSmall } }
end

ZoomWindow{ name = "inventory_zoom", x = 0, y = 0, w = 300, h = 360,
	start = "hudinventory", target = "inventorybackdrop", speed = 1600, height = 360, trails = 6,
	Bitmap{ name = "inventorybackdrop", x = 0, y = 0, image = "ui/panel_tall.png" },
	Text{ name = "inventorytitle", x = kCenter, y = 10, w = 260, h = 28, label = "inventory_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	-- The title strip is the bag's grip: dragging it moves the bag (with the shop beside it) and walks nobody.
	WindowDragger{ name = "inventorygrip", x = 0, y = 0, w = 300, h = 38, dragwin = "inventorywin" },
	Tab( "inventorybagtab", 40, "inventory_bag", true, function() SetInventoryClothingMode( false ) end ),
	-- The tabs are one radio group: choosing one switches the other off. The group begins at the window
	-- that a walk over the bag's children, front first, meets first: the tab made last.
	BeginGroup(),
	Tab( "inventoryclothestab", 160, "inventory_clothes", false, function()
		SetCurClothingSlot( "top" ); SetInventoryClothingMode( true ) end ),
	InventoryWindow{ name = "inventorywindow", x = 20, y = 76, w = 260, h = 216, buymode = gShopMode,
		Window{ name = "slotpane", x = 0, y = 0, w = 210, h = 208,
			Window{ name = "slotscroller", x = 0, y = 0, w = 208, h = 10 } },
		Window{ name = "slotscrollwindow", x = 222, y = 0, w = 18, h = 208,
			Slider{ name = "slotscrollbar", x = 0, y = 0, w = 18, h = 208,
				railtop = "ui/slider_rail_start.png", railmid = "ui/slider_rail_middle.png",
				railbot = "ui/slider_rail_end.png", sliderimage = "ui/slider_thumb.png",
				sliderrollimage = "ui/slider_thumb_over.png" } } },
	InventoryTrashWindow{ name = "inventorytrash", x = 20, y = 300, w = 48, h = 48,
		Bitmap{ name = "trashpicture", x = 0, y = 0, image = "ui/icon_bag.png" } },
	Text{ name = "inventorytrashlabel", x = 72, y = 300, w = 80, h = 48, label = "inventory_trash",
		flags = kVAlignCenter, font = kSmall },
	Button{ name = "inventoryclose", x = 160, y = 306, w = 120, h = 36, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() gShopMode = false; CloseInventory() end,
		Text{ name = "label", x = 0, y = 0, w = 120, h = 36, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
