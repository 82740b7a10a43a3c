-- Among the iron Silas turned up an old key: Bram's, lost off his boat years ago. The player takes it to him
-- by the pond and is paid in coins and Bram's friendship.
return function()
	_SetStartNPC( "silas" )
	coroutine.yield()
	-- The key changes hands when the player next talks to Silas.
	_AddItemReward( "oldkey", 1, false )
	_TalkTo( "silas" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "silas", "q_key_ask" )
	if not _InReplayMode() then coroutine.yield() end
	_AddDelivery( "bram", "oldkey", 1, true )
	_AddMoneyReward( 30 )
	_AddFriendshipReward( "bram", 5 )
	_WaitForDelivery( "bram" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "bram", "q_key_thanks" )
	if not _InReplayMode() then coroutine.yield() end
end
