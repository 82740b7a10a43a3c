-- Where the player clicked: a ring of green sparks spreads out once and fades.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 24 )
SetTexture( "spark.png" )

pVelocity:Init( fRange( Vec2( -60, -40 ), Vec2( 60, 40 ) ) )
pScale:Init( fRange( 0.3, 0.5 ) )
pColor:Init( Color( 0.5, 1, 0.5, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.2, 0.5, 0 ) ) )
Anim( fExpire( fLess( 0.5, pAge ) ) )

local started = false
function Update( seconds )
	if not started then
		CreateParticles( 16 )
		started = true
	end
end
