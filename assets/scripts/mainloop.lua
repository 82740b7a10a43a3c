-- The main loop of the sample content: the start-up screen, then the main menu, from which players are made
-- and chosen, a level is played and the engine demo pages are reached.

ReadFile( "scripts/menu.lua" )

-- The chunk hands back the function that runs as the dialog coroutine.
return function()
	Load( "scripts/preload.lua", "gSampleAssets" )
	RunStartup()
	-- A hosting portal learns the game is ready to be played (nothing happens without one).
	SetState( "sessionready", 1 )
	RunMainMenuLoop()
end
