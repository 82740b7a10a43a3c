-- A new player skips the tutorial's first four steps, follows the selling step's tip to the shop and sells the
-- first thing in his bag there, which finishes the step.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

local function WaitPref( key, frames )
	for i = 1, frames do
		if PrefInt( key, 0 ) == 1 then return true end
		WaitFrames( 1 )
	end
	return PrefInt( key, 0 ) == 1
end

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function() return MakeNewPlayer( "Seller" ) end )

-- Tips seen so far; each step shows at least one new one.
local tips = 0
local function WaitNewTip()
	if not WaitFor( "( gTutorialTips or 0 ) > " .. tips, 900 ) then return false end
	tips = tonumber( Eval( "gTutorialTips" ) )
	-- A tip over lumps shows, with its skip button, only once a lump the pet can dig is ready, which on a first
	-- visit may take a while.
	return WaitShown( "skiptutorial", 1800 )
end

for _, name in ipairs{ "tut_walk", "tut_garden", "tut_dig", "tut_feed" } do
	Step( "skip " .. name, function()
		if not WaitNewTip() then return false, "no tip with its skip button" end
		Press( "skiptutorial" )
		if not WaitPref( "tutorial_" .. name, 120 ) then return false, name .. " was not skipped" end
	end )
end

Step( "to the shop", function()
	-- The selling tip points at the shop, east of the start; the player walks toward it until it is on screen.
	if not WaitNewTip() then return false, "no selling tip" end
	for walk = 1, 6 do
		local x, y = Where( "building", 0 )
		if not x then return false, "no shop" end
		if ClickWorld( x, y ) then
			if WaitShown( "shopmenu_window", 900 ) then return true end
			return false, "the shop did not open"
		end
		local cx, cy = ViewCentre()
		ClickWorld( cx + 300, cy )
		WaitFrames( 120 )
	end
	return false, "the shop never came on screen"
end )

Step( "sell", function()
	if PrefInt( "tutorial_tut_sell", 0 ) == 1 then return false, "done before selling" end
	-- The bag and the shop menu fly in before they take clicks.
	WaitFrames( 90 )
	-- The tip over the bag leaves its tabs and its slots clear.
	local rects = TipRects()
	if #rects ~= 1 then return false, #rects .. " tips shown in the shop" end
	local tip = rects[ 1 ]
	for _, name in ipairs{ "inventorybagtab", "inventoryclothestab", "slot0" } do
		local l, t, r, b = WindowRect( name )
		if not l then return false, "no " .. name end
		if tip[ 1 ] < r and l < tip[ 3 ] and tip[ 2 ] < b and t < tip[ 4 ] then
			return false, string.format( "the tip (%d, %d, %d, %d) covers %s (%d, %d, %d, %d)", tip[ 1 ], tip[ 2 ],
				tip[ 3 ], tip[ 4 ], name, l, t, r, b )
		end
	end
	local money = tonumber( Eval( "GetMoney()" ) )
	if not Press( "slot0" ) then return false, "nothing in the bag" end
	if tonumber( Eval( "GetMoney()" ) ) <= money then return false, "nothing was sold" end
	if not WaitPref( "tutorial_tut_sell", 120 ) then return false, "the selling step is not done" end
end )

Step( "back to the menu", BackToMenu )

QuitFromMenu()
