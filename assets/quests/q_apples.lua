-- Molly the baker needs three apples for her pies, and pays in coins, friendship and seeds. While she waits, an
-- animal the pet befriends leaves an egg behind for the stable. Her thanks opens the way to the island.
return function()
	_SetStartNPC( "molly" )
	coroutine.yield()
	_TalkTo( "molly" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "molly", "q_apples_ask" )
	if not _InReplayMode() then coroutine.yield() end
	_EnableCharmLoot( "egg", 1, 9, 100, 1, 1, 0 )
	_AddDelivery( "molly", "apple", 3, true )
	_AddMoneyReward( 25 )
	_AddFriendshipReward( "molly", 5 )
	_AddItemReward( "daisyseed", 2, false )
	_WaitForDelivery( "molly" )
	if not _InReplayMode() then coroutine.yield() end
	_DisableCharmLoot()
	-- Molly's boat by the pier (the portal) sails to the island from now on.
	_EnablePortal( "tropics" )
	_Speech( "molly", "q_apples_thanks" )
	if not _InReplayMode() then coroutine.yield() end
end
