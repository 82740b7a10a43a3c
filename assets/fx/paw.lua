-- Where the pet is sent: a few brown puffs rise from the paw print and fade.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 12 )
SetTexture( "puff.png" )

pPosition:Init( fRange( Vec2( -6, -2 ), Vec2( 6, 2 ) ) )
pVelocity:Init( fRange( Vec2( -10, -40 ), Vec2( 10, -20 ) ) )
pScale:Init( fRange( 0.3, 0.5 ) )
pColor:Init( Color( 0.6, 0.45, 0.3, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.3, 0.6, 0 ) ) )
Anim( fExpire( fLess( 0.6, pAge ) ) )

local started = false
function Update( seconds )
	if not started then
		CreateParticles( 8 )
		started = true
	end
end
