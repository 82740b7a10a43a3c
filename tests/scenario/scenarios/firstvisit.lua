-- The first visit: a new player is made from the main menu, enters the village, walks and leaves through the
-- pause menu and the main menu's Quit, as a player would.
local kEscape = 27

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function()
	if not Press( "newplayer" ) then return false, "no New player button" end
	if not WaitShown( "playername", 120 ) then return false, "no name dialog" end
	Type( "Scenario" )
	if not WaitShown( "nameok", 60 ) then return false, "the OK button stayed hidden" end
	Press( "nameok" )
	if not WaitShown( "mainmenu", 120 ) then return false, "the menu did not come back" end
	if Eval( "GetNumUsers()" ) ~= "1" then return false, "players: " .. tostring( Eval( "GetNumUsers()" ) ) end
end )

Step( "enter the village", function()
	Press( "play" )
	if not WaitShown( "game_win", 3000 ) then return false, "the game window did not open" end
	WaitFrames( 30 )
end )

Step( "walk", function()
	local x, y = PrefInt( "player_pos_x", -1 ), PrefInt( "player_pos_y", -1 )
	Log( "player starts at " .. x .. ", " .. y )
	local cx, cy = ViewCentre()
	if not ClickWorld( cx + 120, cy + 40 ) then return false, "the point is not on screen" end
	WaitFrames( 240 )

end )

Step( "back to the menu", function()
	Key( kEscape )
	if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
	Press( "pausequit" )
	if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
	local x, y = PrefInt( "player_pos_x", -1 ), PrefInt( "player_pos_y", -1 )
	if x == 1200 and y == 520 then return false, "the walk was not saved" end
	Log( "player left at " .. x .. ", " .. y )
end )

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
