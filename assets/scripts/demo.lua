-- The demo dialog: a centred panel with a title bar and a row of tiles spread across it, built from
-- definition tables.

local kInk = Color( 70, 50, 30 )

Window{ name = "demopanel", x = kCenter, y = kCenter, w = 480, h = 384,
	-- Three tile places spread over the panel's width, taken while the panel is the last window made.
	function()
		gDemoTileX = DistributeX( 3 )
	end,
	-- The panel's picture (300 x 240) scaled to cover the panel; made first, so it is drawn behind.
	Bitmap{ name = "demobackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	function()
		-- The tiles; the first one starts a tab group.
		local across = gDemoTileX
		for i = 1, 3 do
			if i == 1 then
				SetBeginGroup()
			end
			Window{ name = "tile" .. i, x = across[i] - 40, y = 150, w = 80, h = 80,
				Bitmap{ name = "tilepicture" .. i, x = 26, y = 10, image = "ui/radio_on.png" },
				Text{ name = "tilelabel" .. i, x = 0, y = 44, w = 80, h = 30, label = "#Tile " .. i,
					flags = kHAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
			}()
		end
	end,
	Window{ name = "titlebar", x = kCenter, y = 16, w = 440, h = 40,
		Text{ name = "demotitle", x = 0, y = 0, w = 440, h = 40, label = "#Welcome to Thistledown Glen",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, kInk } },
	},
	Window{ name = "footer", x = kCenter, y = kMax - 50, w = 200, h = 30,
		Text{ name = "demofooter", x = 0, y = 0, w = 200, h = 30, label = "#Click or press a key",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	},
}()
