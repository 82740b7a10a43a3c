-- A new player enters the village and stands still while his pet and the villagers stroll about: where they
-- are, once a second for twenty seconds, and a number the game's scripts draw are what every run with the
-- same seed repeats.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function() return MakeNewPlayer( "Wanderer" ) end )

Step( "stroll", function()
	WaitFrames( 30 )
	if not Where( "pet" ) then return false, "the new player has no pet" end
	Log( "stroll drew " .. tostring( Eval( "math.random( 1000000 )" ) ) )
	for second = 1, 20 do
		WaitFrames( 60 )
		local px, py, doing = Where( "pet" )
		local mx, my = Where( "npc", "molly" )
		local sx, sy = Where( "npc", "silas" )
		Log( "stroll at frame " .. Frame() .. ": the pet " .. doing .. " at " .. px .. "," .. py .. ", Molly at " ..
			tostring( mx ) .. "," .. tostring( my ) .. ", Silas at " .. tostring( sx ) .. "," .. tostring( sy ) )
	end
end )
