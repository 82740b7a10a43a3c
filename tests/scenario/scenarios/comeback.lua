-- The start after a kill: the store opens, the menu comes, and a player there is enters the village again.
local kEscape = 27

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "back in the village", function()
	if Eval( "GetNumUsers()" ) == "0" then
		Log( "no player was saved yet" )
		return true
	end
	Press( "play" )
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
