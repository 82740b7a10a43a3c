-- The demo dialog: a centred panel with a title bar and a row of tiles spread across it, built from
-- definition tables.

Window{ name = "demopanel", x = kCenter, y = kCenter, w = 480, h = 260,
	function()
		-- Three tiles spread over the panel's width (the last window made was the panel);
		-- the first one starts a tab group.
		local across = DistributeX( 3 )
		for i = 1, 3 do
			if i == 1 then
				SetBeginGroup()
			end
			Window{ name = "tile" .. i, x = across[i] - 40, y = 100, w = 80, h = 80 }()
		end
	end,
	Window{ name = "titlebar", x = kCenter, y = 16, w = 440, h = 40 },
	Window{ name = "footer", x = kCenter, y = kMax - 50, w = 200, h = 30 },
}()
