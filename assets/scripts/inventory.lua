-- The floating "Your bag" window, built inside its own window by the game window's toggle; its zoom window closes it.

local kInk = Color( 40, 36, 30 )
local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }

ZoomWindow{ name = "inventory_zoom", x = 0, y = 0, w = 240, h = 192,
	Bitmap{ name = "inventorybackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 0.8 },
	Text{ name = "inventorytitle", x = kCenter, y = 14, w = 220, h = 28, label = "#Your bag",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 20, Color( 90, 60, 30 ) } },
	Text{ name = "inventorybody", x = kCenter, y = 52, w = 200, h = 80, label = "#Apples, seeds and the coins you earn are kept here.",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	Button{ name = "inventoryclose", x = kCenter, y = 140, w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg", command = function() CloseInventory() end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#Close",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } },
}()
