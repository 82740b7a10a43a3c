-- The welcome: Molly greets the newcomer, the animals come to the glen, lumps rise for the pet to dig, the apple
-- trees bear fruit, and a little money for the start.
return function()
	_SetStartNPC( "molly" )
	coroutine.yield() -- set-up done
	_Enable( "animals" )
	_Enable( "lumps" )
	_Enable( "fruit" )
	_TalkTo( "molly" )
	if not _InReplayMode() then coroutine.yield() end
	_AddMoneyReward( 10 )
	_Speech( "molly", "q_intro_hello" )
	if not _InReplayMode() then coroutine.yield() end
	-- The end after the speech pays the step.
end
