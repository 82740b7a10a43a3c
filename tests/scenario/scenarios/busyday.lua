-- A day of walking about that may be cut short at any moment: a player is made when there is none, enters
-- the village, walks to and fro (each stop saves his place) and goes back to the menu now and then.
local kEscape = 27

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "player", function()
	if Eval( "GetNumUsers()" ) ~= "0" then return true end
	Press( "newplayer" )
	if not WaitShown( "playername", 120 ) then return false, "no name dialog" end
	Type( "Busy" )
	if not WaitShown( "nameok", 60 ) then return false, "the OK button stayed hidden" end
	Press( "nameok" )
	-- The new player keeps the creator's first choices, page after page, and confirms them.
	if not WaitShown( "createavatar_win", 300 ) then return false, "no avatar creator" end
	for page = 1, 13 do
		if not Press( "stepnext" ) then return false, "no step button on page " .. page end
	end
	if not WaitShown( "avatarconfirmyes", 120 ) then return false, "no confirmation" end
	Press( "avatarconfirmyes" )
	if not WaitShown( "mainmenu", 300 ) then return false, "the menu did not come back" end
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
		Key( kEscape )
		if not WaitShown( "pausequit", 120 ) then return false, "no pause menu" end
		Press( "pausequit" )
		if not WaitShown( "mainmenu", 600 ) then return false, "the menu did not come back" end
	end )
end

gScenarioStep = "quit"
Press( "quit" )
ExpectQuit( "quit", 600 )
