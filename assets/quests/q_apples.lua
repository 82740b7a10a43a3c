-- Molly the baker needs three apples for her pies, and pays in coins, friendship and seeds.
return function()
	_SetStartNPC( "molly" )
	coroutine.yield()
	_TalkTo( "molly" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "molly", "q_apples_ask" )
	if not _InReplayMode() then coroutine.yield() end
	_AddDelivery( "molly", "apple", 3, true )
	_AddMoneyReward( 25 )
	_AddFriendshipReward( "molly", 5 )
	_AddItemReward( "daisyseed", 2, false )
	_WaitForDelivery( "molly" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "molly", "q_apples_thanks" )
	if not _InReplayMode() then coroutine.yield() end
end
