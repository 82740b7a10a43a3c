-- The page of animations made for engine 4.0: a lantern defined in XML with its own flicker script and a
-- bird defined in the binary ".anm" form, flapping and gliding, each with a caption under it.

local kCaptionFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }

local function Animation( i, definition, play, caption )
	local x = 20 + ( i - 1 ) * 200
	-- The window takes the animation's bounds around its registration point, placed at the cell's centre.
	AnimWindow{ name = "anim40demo" .. i, x = x + 100, y = 160, anim = definition, script = play }()
	Text{ name = "anim40democaption" .. i, x = x, y = 270, w = 200, h = 28, label = "#" .. caption,
		flags = kHAlignCenter + kVAlignCenter, font = kCaptionFont }()
end

Window{ name = "anim40demopanel", x = kCenter, y = kCenter, w = 640, h = 320,
	Text{ name = "anim40demotitle", x = kCenter, y = 12, w = 600, h = 40, label = "#Engine-4.0 animations",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 255, 230, 150 ) } },
	function()
		Animation( 1, "anims40/lantern", "DoAnim", "Lantern (XML)" )
		Animation( 2, "anims40/bird.anm", "DoAnim", "Bird (.anm)" )
		Animation( 3, "anims40/bird.anm", "Glide", "Bird gliding" )
	end,
}()
