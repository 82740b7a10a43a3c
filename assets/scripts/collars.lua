-- Shown when the pet already wears a collar in every open slot: the player picks a worn collar to give up
-- for the new one, or keeps them all and the new collar stays in the bag.

local kPushLooks = { "ui/button_normal.png", "ui/button_down.png", "ui/button_over.png" }
local kInk = Color( 40, 36, 30 )
-- The worn collars' buttons, two to a row under the text.
local kSwapX = { 30, 190, 110 }
local kSwapY = { 126, 126, 170 }

-- One button a worn collar, named after it: the worn one goes, the new one goes on in its place.
local function SwapButton( index )
	local k = index + 1
	return Button{ name = "collarsswap" .. k, x = kSwapX[ k ], y = kSwapY[ k ], w = 140, h = 40, graphics = kPushLooks,
		sound = "sounds/click.ogg",
		command = function()
			RemovePetCollar( index )
			GiveNewPetCollar()
			CloseWindow( "ok" )
		end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "#" .. GetString( GetPetCollar( index ) ),
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 15, Color( 255, 255, 255 ) } } }
end

local panel = { name = "collarspanel", x = kCenter, y = kCenter, w = 360, h = 288,
	Bitmap{ name = "collarsbackdrop", x = 0, y = 0, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "collarstitle", x = kCenter, y = 22, w = 320, h = 36, label = "collars_full_title",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 24, Color( 90, 60, 30 ) } },
	Text{ name = "collarsbody", x = kCenter, y = 62, w = 320, h = 60, label = "collars_full_body",
		flags = kHAlignCenter, font = { "fonts/default.mvec", 16, kInk } },
	Button{ name = "collarsok", x = kCenter, y = 226, w = 140, h = 40, graphics = kPushLooks, default = true,
		sound = "sounds/click.ogg", command = function() CloseWindow( "ok" ) end,
		Text{ name = "label", x = 0, y = 0, w = 140, h = 40, label = "collars_keep",
			flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 16, Color( 255, 255, 255 ) } } },
}
for index = 0, 2 do
	if GetPetCollar and GetPetCollar( index ) ~= "" then
		table.insert( panel, SwapButton( index ) )
	end
end
Window( panel )()
