-- The animation demo page: banners waving over the glen and sparkles twinkling around them, each an
-- animated sprite playing a timeline of its definition (anims/flag.xml, and anims/sparkle.anm in the
-- older binary form). Read inside its modal window.

local kInk = Color( 70, 50, 30 )

Window{ name = "animpanel", x = kCenter, y = kCenter, w = 480, h = 384,
	Bitmap{ name = "animbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.6 },
	Window{ name = "animtitlebar", x = kCenter, y = 16, w = 440, h = 40,
		Text{ name = "animtitle", x = 0, y = 0, w = 440, h = 40, label = "#Flags over the glen",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 26, kInk } },
	},
	function()
		-- Three banners; the middle one catches gusts (its Lua key frame counts them in gFlagGusts).
		for i = 1, 3 do
			AnimatedSprite{ name = "animflag" .. i, x = 40 + ( i - 1 ) * 150, y = 90, anim = "anims/flag.xml",
				timeline = ( i == 2 ) and "gust" or "main", scale = 2 }()
		end
		-- Sparkles dotted over the field, at half and full size.
		local spots = { { 60, 240 }, { 150, 290 }, { 250, 250 }, { 330, 300 }, { 410, 240 }, { 200, 200 } }
		for i, spot in ipairs( spots ) do
			AnimatedSprite{ name = "animsparkle" .. i, x = spot[1], y = spot[2], anim = "anims/sparkle.anm",
				scale = ( i % 2 == 0 ) and 1 or 1.5 }()
		end
	end,
	Window{ name = "animfooter", x = kCenter, y = kMax - 50, w = 200, h = 30,
		Text{ name = "animfootertext", x = 0, y = 0, w = 200, h = 30, label = "#Click or press a key",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 14, kInk } },
	},
}()
