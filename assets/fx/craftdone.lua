-- The thing just made rises over the player's head and fades: one particle, which the game dresses in the
-- last craft's own picture in place of this texture.

pAge = Allocate( 1 )
SetNumParticles( 1 )
SetTexture( "spark.png" )

pColor:Init( Color( 1, 1, 1, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( Vec2( 0, -30 ) ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 1.2, 1.8, 0 ) ) )
Anim( fExpire( fLess( 1.8, pAge ) ) )

local started = false
function Update( seconds )
	if not started then
		CreateParticles( 1 )
		started = true
	elseif GetParticleCount() == 0 then
		Done()
	end
end
