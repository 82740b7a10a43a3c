-- A walk's stretch ends on bare ground: from the general store's door, a stretch towards the store itself stops
-- short of it rather than clicking it, which would walk the player back in and open its offers again.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function() return MakeNewPlayer( "Walker" ) end )

-- The tutorial's steps let the world take clicks only on what they point at: skipped one by one, they leave
-- every thing clickable.
Step( "skip the tutorial", function()
	for i = 1, 600 do
		if IsShown( "skiptutorial" ) then
			Press( "skiptutorial" )
			WaitFrames( 30 )
		else
			WaitFrames( 1 )
		end
		Dismiss()
	end
	local x, y = Where( "building", BuildingAt( 1750 ) )
	if GroundAt( x, y ) then return false, "the shop takes no click at its middle" end
end )

Step( "to the shop", function()
	local ok, why = ClickThing( "building", BuildingAt( 1750 ) )
	if not ok then return false, why end
	if not WaitShown( "shopmenu_window", 1800 ) then return false, "the shop did not open" end
	WaitFrames( 30 )
	Press( "inventoryclose" )
	WaitFrames( 30 )
	if IsShown( "shopmenu_window" ) then return false, "the shop stayed open" end
end )

Step( "past the shop", function()
	local x, y = Where( "building", BuildingAt( 1750 ) )
	local tx, ty = StretchTowards( x, y )
	if not GroundAt( tx, ty ) then return false, "the stretch ends on the shop at " .. tx .. "," .. ty end
	ClickWorld( tx, ty )
	WaitStill()
	if IsShown( "shopmenu_window" ) then return false, "the stretch opened the shop" end
end )
