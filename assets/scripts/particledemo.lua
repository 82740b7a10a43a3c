-- The particle demo page: the game's three small effects from "fx/" (sparkles, dust and animated stars),
-- each in an effect window at its place on screen, with a caption under each.

local kCaptionFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }

-- The panel is centred on the 800 x 600 screen, so its top-left corner is at (80, 120).
local function Effect( i, effect, caption )
	local x = 20 + ( i - 1 ) * 200
	FXWindow{ name = "particledemo" .. i, x = x, y = 60, w = 1, h = 1, fx = effect,
		posx = 80 + x + 100, posy = 120 + 60 + 180 }()
	Text{ name = "particledemocaption" .. i, x = x, y = 310, w = 200, h = 28, label = "#" .. caption,
		flags = kHAlignCenter + kVAlignCenter, font = kCaptionFont }()
end

Window{ name = "particledemopanel", x = kCenter, y = kCenter, w = 640, h = 360,
	Text{ name = "particledemotitle", x = kCenter, y = 12, w = 600, h = 40, label = "#Particle effects",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 255, 230, 150 ) } },
	function()
		Effect( 1, "fx/sparkle.lua", "Sparkles" )
		Effect( 2, "fx/dust.lua", "Dust" )
		Effect( 3, "fx/twinkle.lua", "Twinkling stars" )
	end,
}()
