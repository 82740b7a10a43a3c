-- The tutorial guides a new player: the first tip asks him to walk, walking finishes that step, and the skip
-- button passes over the garden step to the next one.
dofile( string.match( debug.getinfo( 1, "S" ).source, "^@(.*/)" ) .. "village.lua" )

ExpectShown( "main menu", "mainmenu", 1200 )

Step( "new player", function() return MakeNewPlayer( "Pupil" ) end )

Step( "the first tip", function()
	if not WaitFor( "gTutorialTips ~= nil", 600 ) then return false, "the game was not told of a tip" end
	if not WaitShown( "skiptutorial", 60 ) then return false, "the skip button stayed hidden" end
end )

Step( "walk", function()
	local cx, cy = ViewCentre()
	if not ClickWorld( cx + 100, cy + 30 ) then return false, "the point is not on screen" end
	WaitFrames( 400 )
	if PrefInt( "tutorial_tut_walk", 0 ) ~= 1 then return false, "the walking step is not done" end
end )

Step( "skip the garden", function()
	-- The walking step's tips, then the garden's.
	if not WaitFor( "gTutorialTips >= 3", 600 ) then return false, "no garden tip" end
	if not WaitShown( "skiptutorial", 60 ) then return false, "the skip button stayed hidden" end
	local tips = Eval( "gTutorialTips" )
	Press( "skiptutorial" )
	WaitFrames( 30 )
	if PrefInt( "tutorial_tut_garden", 0 ) ~= 1 then return false, "the garden step was not skipped" end
	-- The tutorial starts over, passes the finished steps and shows the next one.
	if not WaitFor( "gTutorialTips > " .. tips, 600 ) then return false, "no tip after the skip" end
end )

Step( "back to the menu", BackToMenu )

QuitFromMenu()
