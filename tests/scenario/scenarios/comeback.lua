-- The start after a kill: the store opens, the menu comes, and a player there is enters the village again;
-- one killed while making his look makes it first.
local kEscape = 27
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "back in the village", function()
	if Eval( "GetNumUsers()" ) == "0" then
		Log( "no player was saved yet" )
		return true
	end
	Press( "play" )
	for i = 1, 3000 do
		if IsShown( "game_win" ) or IsShown( "createavatar_win" ) then break end
		WaitFrames( 1 )
	end
	if IsShown( "createavatar_win" ) then
		Log( "the look was never saved: it is made before the village" )
		local made, why = MakeLook()
		if not made then return false, why end
	end
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
	WaitFrames( 10 )
	Key( kEscape )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
end )

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
