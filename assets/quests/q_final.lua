-- Silas looks for iron: lumps yield it for a while, a rabbit shows the way, and he only wants to see it.
return function()
	coroutine.yield()
	-- Silas, his lumps and the rabbit's path are in the meadow: away on the island the chore waits.
	while GetCurrentZone() ~= "grass" do coroutine.yield() end
	_EnableLumpLoot( "iron", 1, 3, 50, 1, 2, 5 )
	_SpawnAnimal( "rabbit", 520, 340 )
	-- The view rests between the rabbit and Silas's home, so both the animal and the speaker are on screen.
	_MoveCameraTo( 760, 330, 200 )
	coroutine.yield() -- camera moves wait in replay too
	_WaitForTime( 1.5 )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "silas", "q_final_ask" )
	if not _InReplayMode() then coroutine.yield() end
	SetMoneyFormula( 0.5, 10 )
	_AddDelivery( "silas", "iron", 2, false )
	_WaitForDelivery( "silas" )
	if not _InReplayMode() then coroutine.yield() end
	_DisableLumpLoot()
	_KillAnimal()
	_ResetCamera( 200 )
	coroutine.yield()
end
