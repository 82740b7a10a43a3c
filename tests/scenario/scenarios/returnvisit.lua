-- The return visit, on the folders the first visit left: the player and all he did are still there, he enters
-- the village where he left it and quits through the menus again.
local kEscape = 27
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "player kept", function()
	if Eval( "GetNumUsers()" ) ~= "1" then return false, "players: " .. tostring( Eval( "GetNumUsers()" ) ) end
	Log( "player kept at " .. PrefInt( "player_pos_x", -1 ) .. ", " .. PrefInt( "player_pos_y", -1 ) )
	Log( "state " .. SavedState() )
end )

Step( "enter the village", function()
	Press( "play" )
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
	WaitFrames( 30 )
end )

-- The finished chore stays finished, and the next one is Molly's.
Step( "chores kept", function()
	if Eval( "NumCompleteQuests()" ) ~= "1" then return false, "finished chores: " .. tostring( Eval( "NumCompleteQuests()" ) ) end
	if Eval( "NumIncompleteQuests()" ) ~= "2" then return false, "open chores: " .. tostring( Eval( "NumIncompleteQuests()" ) ) end
end )

Step( "back to the menu", function()
	Key( kEscape )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
end )

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
