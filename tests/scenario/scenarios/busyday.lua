-- A day of walking about that may be cut short at any moment: a player is made when there is none, enters
-- the village, walks to and fro (each stop saves his place) and goes back to the menu now and then.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "player", function()
	if Eval( "GetNumUsers()" ) ~= "0" then return true end
	local made, why = MakeNewPlayer( "Busy" )
	if made == false then return false, why end
	return BackToMenu()
end )

for round = 1, 2 do
	Step( "day " .. round, function()
		Press( "play" )
		if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
		for walk = 1, 3 do
			local cx, cy = ViewCentre()
			local dx = ( walk % 2 == 0 ) and -140 or 140
			ClickWorld( cx + dx, cy + 30 )
			WaitFrames( 60 )
		end
		return BackToMenu()
	end )
end

QuitFromMenu()
