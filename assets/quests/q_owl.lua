-- Fern the florist has never seen an owl up close. The owls on the island are young enough for a young pet to
-- befriend (the glen's own live deep in the woods and are shy): one leaves its egg behind, and Fern pays in
-- coins and friendship for it.
return function()
	_SetStartNPC( "fern" )
	coroutine.yield()
	_TalkTo( "fern" )
	if not _InReplayMode() then coroutine.yield() end
	_Speech( "fern", "q_owl_ask" )
	if not _InReplayMode() then coroutine.yield() end
	_EnableCharmLoot( "egg", 1, 9, 100, 1, 1, 0 )
	_AddDelivery( "fern", "owl", 1, true )
	_AddMoneyReward( 40 )
	_AddFriendshipReward( "fern", 5 )
	_WaitForDelivery( "fern" )
	if not _InReplayMode() then coroutine.yield() end
	_DisableCharmLoot()
	_Speech( "fern", "q_owl_thanks" )
	if not _InReplayMode() then coroutine.yield() end
end
