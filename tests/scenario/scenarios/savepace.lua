-- Play that changes the saved game every few frames while nothing else commits it (no level change, quest,
-- medal or menu): the player strolls, and a number the store keeps for him goes up by one each time, logged
-- with the frame it was set at. The run is meant to be killed at a moment counted from ArmKill().
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "player", function() return MakeNewPlayer( "Pace" ) end )

Step( "changes", function()
	ArmKill()
	local cx, cy = ViewCentre()
	for n = 1, 240 do
		Eval( "SetIntPreference( \"pace_mark\", " .. n .. ", false )" )
		Log( "mark " .. n .. " at frame " .. Frame() )
		if n % 40 == 1 then ClickWorld( cx + ( ( n % 80 == 1 ) and 120 or -120 ), cy + 30 ) end
		WaitFrames( 5 )
	end
end )

Step( "back", function() return BackToMenu() end )
QuitFromMenu()
